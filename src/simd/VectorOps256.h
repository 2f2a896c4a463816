#pragma once

// Four doubles at a time with AVX2 and FMA, for TLibmVector. Include only from code built with
// -mavx2 -mfma.
#include <immintrin.h>

#include <cstdint>

struct TVectorOps256 {
  using D = __m256d;
  using I = __m256i;
  using F = __m128;
  using M = __m256d;  // all ones in the lanes that are set
  static constexpr int32_t kLanes = 4;

  static D Set(double v) { return _mm256_set1_pd(v); }
  static D Bits(uint64_t pattern) { return AsDouble(Int(pattern)); }
  static I Int(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  static I AsBits(D v) { return _mm256_castpd_si256(v); }
  static D AsDouble(I v) { return _mm256_castsi256_pd(v); }
  static F LoadFloats(const float* p) { return _mm_loadu_ps(p); }
  static void StoreFloats(float* p, F v) { _mm_storeu_ps(p, v); }
  static void StoreDoubles(double* p, D v) { _mm256_storeu_pd(p, v); }
  static D Widen(F v) { return _mm256_cvtps_pd(v); }
  static F Narrow(D v) { return _mm256_cvtpd_ps(v); }

  static D Add(D a, D b) { return _mm256_add_pd(a, b); }
  static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static D Div(D a, D b) { return _mm256_div_pd(a, b); }
  static D Sqrt(D v) { return _mm256_sqrt_pd(v); }
  // a * b + c and -(a * b) + c, rounded once.
  static D Fma(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
  static D NegFma(D a, D b, D c) { return _mm256_fnmadd_pd(a, b, c); }
  static D Abs(D v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }

  static I And(I a, I b) { return _mm256_and_si256(a, b); }
  static I AddInt(I a, I b) { return _mm256_add_epi64(a, b); }
  static I SubInt(I a, I b) { return _mm256_sub_epi64(a, b); }
  static I ShiftLeft(I v, int n) { return _mm256_slli_epi64(v, n); }
  static I ShiftRight(I v, int n) { return _mm256_srli_epi64(v, n); }
  // The top 12 bits, sign-extended (AVX2 has no 64-bit arithmetic shift).
  static I ShiftRightArithmetic52(I v) {
    const I sign = Int(0x800);
    return _mm256_sub_epi64(_mm256_xor_si256(ShiftRight(v, 52), sign), sign);
  }
  // Exact for |v| < 2^51: v is added to the bits of 0x1.8p52, whose unit in the last place is 1.
  static D SmallIntToDouble(I v) {
    const D magic = Set(0x1.8p52);
    return _mm256_sub_pd(AsDouble(_mm256_add_epi64(AsBits(magic), v)), magic);
  }
  static D Gather(I slot, const uint64_t* table) {
    return _mm256_i64gather_pd(reinterpret_cast<const double*>(table), slot, 8);
  }
  static I GatherBits(I slot, const uint64_t* table) {
    return _mm256_i64gather_epi64(reinterpret_cast<const long long*>(table), slot, 8);
  }

  static M Less(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static M Greater(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static M Unordered(D v) { return _mm256_cmp_pd(v, v, _CMP_UNORD_Q); }
  static M LessUnsigned(I a, I b) {
    const I flip = Int(0x8000000000000000);
    return AsDouble(_mm256_cmpgt_epi64(_mm256_xor_si256(b, flip), _mm256_xor_si256(a, flip)));
  }
  // One bit per lane: the lanes where the two are equal.
  static unsigned EqualBits(F a, F b) {
    return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(a, b)));
  }
  static M Or(M a, M b) { return _mm256_or_pd(a, b); }
  static bool Any(M m) { return _mm256_movemask_pd(m) != 0; }
  static bool All(M m) { return _mm256_movemask_pd(m) == 0xF; }
  // a where m is set, b elsewhere.
  static D Select(M m, D a, D b) { return _mm256_blendv_pd(b, a, m); }
};
