#pragma once

// SLEEF's exponential and logarithm four doubles at a time, a source of TVectorPhi over
// TVectorOps256. Include only from code built with -mavx2 -mfma, where SLEEF was found.
#ifndef LDPCSIM_HAVE_SLEEF
#error "the SLEEF kernels are built only where SLEEF was found (LDPCSIM_HAVE_SLEEF)"
#endif

#include <immintrin.h>
#include <sleef.h>

namespace {

struct TSleef256 {
  static constexpr bool kExact = false;
  static __m256d Exp(__m256d v) { return Sleef_expd4_u10avx2(v); }
  static __m256d Log(__m256d v) { return Sleef_logd4_u35avx2(v); }
  static __m256d LogFarFromOne(__m256d v) { return Log(v); }
};

}  // namespace
