#pragma once

// The C library's double exp and log, and the decoder's Phi built from them, eight values at a
// time with AVX-512: the same operations in the same order, the same fused multiply-adds and the
// same tables as the library's x86-64 FMA variants, so that every result equals the library's
// bit for bit. Include only from code built with -mavx512f -mavx512dq.
#include <immintrin.h>

#include <cstdint>

#include "ldpc/LibmTables.h"

namespace libm512 {

inline __m512d Bits(uint64_t pattern) {
  return _mm512_castsi512_pd(_mm512_set1_epi64(static_cast<long long>(pattern)));
}

// All-lanes shifts and gathers, written with a full mask (GCC 12 warns on the unmasked forms).
inline __m512i ShiftLeft(__m512i v, unsigned n) {
  return _mm512_maskz_slli_epi64(0xFF, v, n);
}
inline __m512i ShiftRight(__m512i v, unsigned n) {
  return _mm512_maskz_srli_epi64(0xFF, v, n);
}
inline __m512i ShiftRightArithmetic(__m512i v, unsigned n) {
  return _mm512_maskz_srai_epi64(0xFF, v, n);
}
inline __m512d GatherDouble(__m512i slot, const uint64_t* table) {
  return _mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF, slot, table, 8);
}
inline __m512i GatherBits(__m512i slot, const uint64_t* table) {
  return _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), 0xFF, slot, table, 8);
}

// exp(x) for 2^-54 <= |x| < 512.
inline __m512d Exp(__m512d x) {
  const uint64_t* c = kLibmExpConstants;
  const __m512d shift = Bits(c[7]);
  __m512d kd = _mm512_fmadd_pd(x, Bits(c[0]), shift);
  const __m512i ki = _mm512_castpd_si512(kd);
  kd = _mm512_sub_pd(kd, shift);
  __m512d r = _mm512_fmadd_pd(kd, Bits(c[1]), x);
  r = _mm512_fmadd_pd(kd, Bits(c[2]), r);
  const __m512i slot = ShiftLeft(_mm512_and_si512(ki, _mm512_set1_epi64(127)), 1);
  const __m512d tail = GatherDouble(slot, kLibmExpTable);
  const __m512i scaleBits = _mm512_add_epi64(
      GatherBits(_mm512_add_epi64(slot, _mm512_set1_epi64(1)), kLibmExpTable), ShiftLeft(ki, 45));
  const __m512d p23 = _mm512_fmadd_pd(r, Bits(c[4]), Bits(c[3]));
  const __m512d t = _mm512_add_pd(r, tail);
  const __m512d r2 = _mm512_mul_pd(r, r);
  const __m512d p45 = _mm512_fmadd_pd(r, Bits(c[6]), Bits(c[5]));
  __m512d tmp = _mm512_fmadd_pd(p23, r2, t);
  const __m512d r4 = _mm512_mul_pd(r2, r2);
  tmp = _mm512_fmadd_pd(r4, p45, tmp);
  const __m512d scale = _mm512_castsi512_pd(scaleBits);
  return _mm512_fmadd_pd(scale, tmp, scale);
}

// log(x) for x within 1 - 2^-4 and 1 + 0x1.09p-4 (x != 1 gives the same as the library's exact 0
// at x = 1).
inline __m512d LogNearOne(__m512d x) {
  const uint64_t* b = kLibmLogConstants + 7;
  const __m512d r = _mm512_sub_pd(x, _mm512_set1_pd(1.0));
  __m512d p12 = _mm512_fmadd_pd(r, Bits(b[2]), Bits(b[1]));
  __m512d p45 = _mm512_fmadd_pd(r, Bits(b[5]), Bits(b[4]));
  const __m512d r2 = _mm512_mul_pd(r, r);
  const __m512d p78 = _mm512_fmadd_pd(r, Bits(b[8]), Bits(b[7]));
  p12 = _mm512_fmadd_pd(r2, Bits(b[3]), p12);
  p45 = _mm512_fmadd_pd(r2, Bits(b[6]), p45);
  const __m512d r3 = _mm512_mul_pd(r, r2);
  __m512d q = _mm512_fmadd_pd(r2, Bits(b[9]), p78);
  q = _mm512_fmadd_pd(r3, Bits(b[10]), q);
  q = _mm512_fmadd_pd(q, r3, p45);
  q = _mm512_fmadd_pd(q, r3, p12);
  // r split into a high part of 26 bits and the rest, for an exact square.
  const __m512d two27 = _mm512_set1_pd(0x1p27);
  const __m512d rhi = _mm512_fnmadd_pd(two27, r, _mm512_fmadd_pd(r, two27, r));
  const __m512d rlo = _mm512_sub_pd(r, rhi);
  const __m512d rhi2 = _mm512_mul_pd(rhi, rhi);
  const __m512d half = Bits(b[0]);
  const __m512d hi = _mm512_fmadd_pd(rhi2, half, r);
  __m512d lo = _mm512_fmadd_pd(rhi2, half, _mm512_sub_pd(r, hi));
  lo = _mm512_fmadd_pd(_mm512_mul_pd(half, rlo), _mm512_add_pd(r, rhi), lo);
  return _mm512_add_pd(hi, _mm512_fmadd_pd(q, r3, lo));
}

// log(x) for positive, normal, finite x.
inline __m512d Log(__m512d x) {
  const uint64_t* c = kLibmLogConstants;
  const __m512i ix = _mm512_castpd_si512(x);
  const __m512i tmp = _mm512_sub_epi64(ix, _mm512_set1_epi64(0x3fe6000000000000));
  const __m512i slot = ShiftLeft(_mm512_and_si512(ShiftRight(tmp, 45), _mm512_set1_epi64(127)), 1);
  const __m512d kd = _mm512_maskz_cvtepi64_pd(0xFF, ShiftRightArithmetic(tmp, 52));
  const __m512d z = _mm512_castsi512_pd(_mm512_sub_epi64(
      ix, _mm512_and_si512(tmp, _mm512_set1_epi64(static_cast<long long>(0xfff0000000000000)))));
  const __m512d invc = GatherDouble(slot, kLibmLogTable);
  const __m512d logc = GatherDouble(_mm512_add_epi64(slot, _mm512_set1_epi64(1)), kLibmLogTable);
  const __m512d w = _mm512_fmadd_pd(kd, Bits(c[0]), logc);
  const __m512d r = _mm512_fmadd_pd(z, invc, _mm512_set1_pd(-1.0));
  const __m512d a12 = _mm512_fmadd_pd(r, Bits(c[4]), Bits(c[3]));
  const __m512d hi = _mm512_add_pd(r, w);
  const __m512d r2 = _mm512_mul_pd(r, r);
  __m512d lo = _mm512_add_pd(_mm512_sub_pd(w, hi), r);
  lo = _mm512_fmadd_pd(kd, Bits(c[1]), lo);
  const __m512d r3 = _mm512_mul_pd(r, r2);
  const __m512d a34 = _mm512_fmadd_pd(r, Bits(c[6]), Bits(c[5]));
  lo = _mm512_fmadd_pd(r2, Bits(c[2]), lo);
  const __m512d p = _mm512_fmadd_pd(a34, r2, a12);
  __m512d y = _mm512_add_pd(_mm512_fmadd_pd(r3, p, lo), hi);
  const __mmask8 nearOne =
      _mm512_cmp_epu64_mask(_mm512_sub_epi64(ix, _mm512_set1_epi64(0x3fee000000000000)),
                            _mm512_set1_epi64(0x3090000000000), _MM_CMPINT_LT);
  if (nearOne) y = _mm512_mask_blend_pd(nearOne, y, LogNearOne(x));
  return y;
}

// The decoder's Phi of eight single-precision values, clamps included; not a number gives not a
// number.
inline __m512d Phi(__m256 xf) {
  const __m512d m = _mm512_abs_pd(_mm512_maskz_cvtps_pd(0xFF, xf));
  const __mmask8 low = _mm512_cmp_pd_mask(m, _mm512_set1_pd(0x1p-45), _CMP_LT_OQ);
  const __mmask8 high = _mm512_cmp_pd_mask(m, _mm512_set1_pd(32.0), _CMP_GT_OQ);
  const __mmask8 clamped = low | high;
  const __m512d clamp = _mm512_mask_blend_pd(low, _mm512_set1_pd(0x1p-45), _mm512_set1_pd(32.0));
  if (clamped == 0xFF) return clamp;
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d e = Exp(m);
  const __m512d r = _mm512_sub_pd(Log(_mm512_add_pd(e, one)), Log(_mm512_sub_pd(e, one)));
  // Not a number passes through (the logarithm above takes no special path for it).
  const __mmask8 nan = _mm512_cmp_pd_mask(m, m, _CMP_UNORD_Q);
  return _mm512_mask_blend_pd(nan, _mm512_mask_blend_pd(clamped, r, clamp), m);
}

}  // namespace libm512
