#pragma once

// LDPCSIM_UNDER_SANITIZER: defined when the tests are built with AddressSanitizer or
// ThreadSanitizer, by GCC (__SANITIZE_*__) or clang (__has_feature): their shadow memory does not
// fit under a small address-space limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LDPCSIM_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LDPCSIM_UNDER_SANITIZER 1
#endif
#endif
