#pragma once

// Eight doubles at a time with AVX-512, for TLibmVector. Include only from code built with
// -mavx512f -mavx512dq.
#include <immintrin.h>

#include <cstdint>

struct TVectorOps512 {
  using D = __m512d;
  using I = __m512i;
  using F = __m256;
  using M = __mmask8;
  static constexpr int32_t kLanes = 8;

  static D Set(double v) { return _mm512_set1_pd(v); }
  static D Bits(uint64_t pattern) { return AsDouble(Int(pattern)); }
  static I Int(uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
  static I AsBits(D v) { return _mm512_castpd_si512(v); }
  static D AsDouble(I v) { return _mm512_castsi512_pd(v); }
  static F LoadFloats(const float* p) { return _mm256_loadu_ps(p); }
  static void StoreFloats(float* p, F v) { _mm256_storeu_ps(p, v); }
  static void StoreDoubles(double* p, D v) { _mm512_storeu_pd(p, v); }
  // The all-lanes conversions are written with a full mask (GCC 12 warns on the unmasked forms).
  static D Widen(F v) { return _mm512_maskz_cvtps_pd(0xFF, v); }
  static F Narrow(D v) { return _mm512_maskz_cvtpd_ps(0xFF, v); }

  static D Add(D a, D b) { return _mm512_add_pd(a, b); }
  static D Sub(D a, D b) { return _mm512_sub_pd(a, b); }
  static D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
  static D Div(D a, D b) { return _mm512_div_pd(a, b); }
  // Written with a full mask, as the conversions are.
  static D Sqrt(D v) { return _mm512_maskz_sqrt_pd(0xFF, v); }
  // a * b + c and -(a * b) + c, rounded once.
  static D Fma(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
  static D NegFma(D a, D b, D c) { return _mm512_fnmadd_pd(a, b, c); }
  static D Abs(D v) { return _mm512_abs_pd(v); }

  static I And(I a, I b) { return _mm512_and_si512(a, b); }
  static I AddInt(I a, I b) { return _mm512_add_epi64(a, b); }
  static I SubInt(I a, I b) { return _mm512_sub_epi64(a, b); }
  static I ShiftLeft(I v, unsigned n) { return _mm512_maskz_slli_epi64(0xFF, v, n); }
  static I ShiftRight(I v, unsigned n) { return _mm512_maskz_srli_epi64(0xFF, v, n); }
  static I ShiftRightArithmetic52(I v) { return _mm512_maskz_srai_epi64(0xFF, v, 52); }
  static D SmallIntToDouble(I v) { return _mm512_maskz_cvtepi64_pd(0xFF, v); }
  static D Gather(I slot, const uint64_t* table) {
    return _mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF, slot, table, 8);
  }
  static I GatherBits(I slot, const uint64_t* table) {
    return _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), 0xFF, slot, table, 8);
  }

  static M Less(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static M Greater(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static M Unordered(D v) { return _mm512_cmp_pd_mask(v, v, _CMP_UNORD_Q); }
  static M LessUnsigned(I a, I b) { return _mm512_cmp_epu64_mask(a, b, _MM_CMPINT_LT); }
  // One bit per lane: the lanes where the two are equal.
  static unsigned EqualBits(F a, F b) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(a, b, _CMP_EQ_OQ)));
  }
  static M Or(M a, M b) { return a | b; }
  static bool Any(M m) { return m != 0; }
  static bool All(M m) { return m == 0xFF; }
  // a where m is set, b elsewhere.
  static D Select(M m, D a, D b) { return _mm512_mask_blend_pd(m, b, a); }
};
