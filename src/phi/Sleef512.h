#pragma once

// SLEEF's exponential and logarithm eight doubles at a time, a source of TVectorPhi over
// TVectorOps512. Include only from code built with -mavx512f -mavx512dq, where SLEEF was found.
#ifndef LDPCSIM_HAVE_SLEEF
#error "the SLEEF kernels are built only where SLEEF was found (LDPCSIM_HAVE_SLEEF)"
#endif

#include <immintrin.h>
#include <sleef.h>

namespace {

struct TSleef512 {
  static constexpr bool kExact = false;
  static __m512d Exp(__m512d v) { return Sleef_expd8_u10avx512f(v); }
  static __m512d Log(__m512d v) { return Sleef_logd8_u35avx512f(v); }
  static __m512d LogFarFromOne(__m512d v) { return Log(v); }
};

}  // namespace
