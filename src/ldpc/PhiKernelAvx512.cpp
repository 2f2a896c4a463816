// Phi eight values at a time with AVX-512: exactly as the C library evaluates it, or with SLEEF
// and a bound. Built with -mavx512f -mavx512dq.
#include <immintrin.h>

#include "ldpc/LibmVector.h"
#include "ldpc/PhiKernelVector.h"
#include "ldpc/TLDPCBlockDecoder.h"
#include "ldpc/TPhiKernel.h"
#include "ldpc/VectorOps512.h"

#ifdef LDPCSIM_HAVE_SLEEF
#include <sleef.h>
#endif

namespace {

// The all-lanes conversions, written with a zero mask (GCC 12 warns on the unmasked forms).
inline __m256 ToFloat(__m512d v) {
  return _mm512_maskz_cvtpd_ps(0xFF, v);
}

// The C library's Phi itself: every bound is 0.
struct TExactPhi {
  static constexpr bool kExact = true;
  static void Phi8(__m256 xf, __m512d& phi, __m512d& bound) {
    phi = TLibmVector<TVectorOps512>::Phi(xf);
    bound = _mm512_setzero_pd();
  }
};

#ifdef LDPCSIM_HAVE_SLEEF
struct TSleefPhi {
  static constexpr bool kExact = false;
  // Phi of eight values and the bound on its distance from the C library's evaluation. SLEEF's
  // exponential is within 1 ulp and its fast logarithm within 3.5 ulp, the C library's functions
  // within 0.52 ulp. The two e differ by at most 1.52 ulp, and e + 1, e - 1 are rounded once more,
  // which moves ln(e - 1) by at most 1.52 ulp(e) / (e - 1) + 1 ulp and ln(e + 1) by at most 2.52
  // ulp; each logarithm adds 4.02 ulp of its value and the difference half an ulp of each result.
  // 2^-49 * (e / (e - 1) + 1 + |ln(e + 1)| + |ln(e - 1)| + |Phi|) covers that sum twice over (an
  // exhaustive run over every float from 2^-45 to 32 found no distance above 1/8 of it).
  static void Phi8(__m256 xf, __m512d& phi, __m512d& bound) {
    const __m512d m = _mm512_abs_pd(_mm512_maskz_cvtps_pd(0xFF, xf));
    const __mmask8 low = _mm512_cmp_pd_mask(m, _mm512_set1_pd(0x1p-45), _CMP_LT_OQ);
    const __mmask8 high = _mm512_cmp_pd_mask(m, _mm512_set1_pd(32.0), _CMP_GT_OQ);
    const __mmask8 clamped = low | high;
    phi = _mm512_mask_blend_pd(low, _mm512_set1_pd(0x1p-45), _mm512_set1_pd(32.0));
    bound = _mm512_setzero_pd();
    if (clamped == 0xFF) return;
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d e = Sleef_expd8_u10avx512f(m);
    const __m512d up = Sleef_logd8_u35avx512f(_mm512_add_pd(e, one));
    const __m512d down = Sleef_logd8_u35avx512f(_mm512_sub_pd(e, one));
    const __m512d r = _mm512_sub_pd(up, down);
    __m512d b = _mm512_div_pd(e, _mm512_sub_pd(e, one));
    b = _mm512_add_pd(b, one);
    b = _mm512_add_pd(b, _mm512_abs_pd(up));
    b = _mm512_add_pd(b, _mm512_abs_pd(down));
    b = _mm512_add_pd(b, _mm512_abs_pd(r));
    b = _mm512_mul_pd(b, _mm512_set1_pd(0x1p-49));
    phi = _mm512_mask_blend_pd(clamped, r, phi);
    bound = _mm512_mask_blend_pd(clamped, b, bound);
  }
};
#endif

// The lanes whose single-precision rounding of v the bound leaves open, after padding the bound
// by a few ulps of v as RoundSettled does.
inline unsigned OpenLanes(__m512d v, __m512d bound) {
  const __m512d b = _mm512_add_pd(bound, _mm512_mul_pd(_mm512_abs_pd(v), _mm512_set1_pd(0x1p-50)));
  const __m256 lo = ToFloat(_mm512_sub_pd(v, b));
  const __m256 hi = ToFloat(_mm512_add_pd(v, b));
  return ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(lo, hi, _CMP_EQ_OQ))) & 0xFFu;
}

// The single-precision values of the C library's Phi of eight values.
template <class TPhi>
inline __m256 PhiRounded8(__m256 x) {
  __m512d p, b;
  TPhi::Phi8(x, p, b);
  __m256 rounded = ToFloat(p);
  if constexpr (TPhi::kExact) return rounded;
  if (unsigned open = OpenLanes(p, b)) {
    alignas(32) float r[8], in[8];
    _mm256_store_ps(r, rounded);
    _mm256_store_ps(in, x);
    while (open) {
      const int lane = __builtin_ctz(open);
      open &= open - 1;
      r[lane] = static_cast<float>(TLDPCBlockDecoder::Phi(in[lane]));
    }
    rounded = _mm256_load_ps(r);
  }
  return rounded;
}

template <class TPhi>
void PhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m512d p, b;
    TPhi::Phi8(_mm256_loadu_ps(x + i), p, b);
    _mm512_storeu_pd(phi + i, p);
    _mm512_storeu_pd(bound + i, b);
  }
  for (; i < n; ++i) {
    phi[i] = TLDPCBlockDecoder::Phi(x[i]);
    bound[i] = 0.0;
  }
}

template <class TPhi>
void PhiRounded(const float* x, float* out, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_ps(out + i, PhiRounded8<TPhi>(_mm256_loadu_ps(x + i)));
  for (; i < n; ++i) out[i] = static_cast<float>(TLDPCBlockDecoder::Phi(x[i]));
}

constexpr int kSlots = 7;

// The single-precision value of base + sign * phi[j] in each lane, where roundings the bound
// leaves open are settled with the C library's Phi of that lane's t (which also replaces the
// lane's phi and clears its bound).
template <class TPhi>
inline __m256 SettledSum(__m512d base, double sign, int j, double (*phi)[8], double (*bound)[8],
                         const float (*t)[8]) {
  const __m512d p = _mm512_loadu_pd(phi[j]);
  const __m512d v = sign > 0 ? _mm512_add_pd(base, p) : _mm512_sub_pd(base, p);
  __m256 rounded = ToFloat(v);
  if constexpr (TPhi::kExact) return rounded;
  if (unsigned open = OpenLanes(v, _mm512_loadu_pd(bound[j]))) {
    alignas(32) float r[8];
    alignas(64) double baseLane[8];
    _mm256_store_ps(r, rounded);
    _mm512_store_pd(baseLane, base);
    while (open) {
      const int lane = __builtin_ctz(open);
      open &= open - 1;
      phi[j][lane] = TLDPCBlockDecoder::Phi(t[j][lane]);
      bound[j][lane] = 0.0;
      r[lane] = static_cast<float>(sign > 0 ? baseLane[lane] + phi[j][lane]
                                            : baseLane[lane] - phi[j][lane]);
    }
    rounded = _mm256_load_ps(r);
  }
  return rounded;
}

template <class TPhi>
void DecodeCheckGroups(const TCheckGroups& groups, const float* posterior, float* nextPosterior) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  for (int32_t g = 0; g < groups.Count; ++g) {
    const int32_t* bit = groups.Bit + g * kSlots * 8;
    float* message = groups.Message + g * kSlots * 8;
    alignas(32) float t[kSlots][8];
    alignas(64) double phi[kSlots][8];
    alignas(64) double bound[kSlots][8];
    __mmask8 positive = 0xFF;  // sign product of the values t, zero counting as negative
    __mmask8 zeroFirst = 0;    // checks whose first neighbour has posterior exactly zero
    for (int j = 0; j < kSlots; ++j) {
      const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bit + j * 8));
      const __m256 post = _mm256_i32gather_ps(posterior, index, 4);
      if (j == 0)
        zeroFirst =
            static_cast<__mmask8>(_mm256_movemask_ps(_mm256_cmp_ps(post, zero, _CMP_EQ_OQ)));
      const __m256 tj = _mm256_sub_ps(post, _mm256_loadu_ps(message + j * 8));
      _mm256_store_ps(t[j], tj);
      const __mmask8 pos =
          static_cast<__mmask8>(_mm256_movemask_ps(_mm256_cmp_ps(tj, zero, _CMP_GT_OQ)));
      positive = j == 0 ? pos : static_cast<__mmask8>(~(positive ^ pos) & 0xFF);
      __m512d p, b;
      TPhi::Phi8(tj, p, b);
      _mm512_store_pd(phi[j], p);
      _mm512_store_pd(bound[j], b);
    }

    __m256 sum = SettledSum<TPhi>(_mm512_setzero_pd(), 1.0, 0, phi, bound, t);
    for (int j = 1; j < kSlots; ++j) {
      const __m256 next = SettledSum<TPhi>(_mm512_maskz_cvtps_pd(0xFF, sum), 1.0, j, phi, bound, t);
      const __m256 isZero = _mm256_cmp_ps(_mm256_load_ps(t[j]), zero, _CMP_EQ_OQ);
      sum = _mm256_blendv_ps(next, sum, isZero);
    }
    const __m256 negated = _mm256_xor_ps(sum, signBit);
    const __m256 positiveMask = _mm256_castsi256_ps(_mm256_set_epi32(
        positive & 0x80 ? -1 : 0, positive & 0x40 ? -1 : 0, positive & 0x20 ? -1 : 0,
        positive & 0x10 ? -1 : 0, positive & 0x08 ? -1 : 0, positive & 0x04 ? -1 : 0,
        positive & 0x02 ? -1 : 0, positive & 0x01 ? -1 : 0));
    __m256 total = _mm256_blendv_ps(negated, sum, positiveMask);
    const __m256 zeroFirstMask = _mm256_castsi256_ps(_mm256_set_epi32(
        zeroFirst & 0x80 ? -1 : 0, zeroFirst & 0x40 ? -1 : 0, zeroFirst & 0x20 ? -1 : 0,
        zeroFirst & 0x10 ? -1 : 0, zeroFirst & 0x08 ? -1 : 0, zeroFirst & 0x04 ? -1 : 0,
        zeroFirst & 0x02 ? -1 : 0, zeroFirst & 0x01 ? -1 : 0));
    total = _mm256_blendv_ps(total, zero, zeroFirstMask);
    const __m256 sumPositive = _mm256_cmp_ps(total, zero, _CMP_GT_OQ);
    const __m512d magnitude = _mm512_maskz_cvtps_pd(0xFF, _mm256_andnot_ps(signBit, total));

    for (int j = 0; j < kSlots; ++j) {
      const __m256 tj = _mm256_load_ps(t[j]);
      const __m256 x = _mm256_blendv_ps(SettledSum<TPhi>(magnitude, -1.0, j, phi, bound, t), total,
                                        _mm256_cmp_ps(tj, zero, _CMP_EQ_OQ));
      const __m256 m = PhiRounded8<TPhi>(x);
      // Negative where the sum and t differ in sign (zero counting as negative).
      const __m256 differ = _mm256_xor_ps(_mm256_cmp_ps(tj, zero, _CMP_GT_OQ), sumPositive);
      _mm256_storeu_ps(message + j * 8, _mm256_blendv_ps(m, _mm256_xor_ps(m, signBit), differ));
    }
    for (int lane = 0; lane < 8; ++lane)
      for (int j = 0; j < kSlots; ++j) {
        const int32_t v = bit[j * 8 + lane];
        nextPosterior[v] = nextPosterior[v] + message[j * 8 + lane];
      }
  }
}

}  // namespace

void Avx512ExactPhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
  PhiWithBound<TExactPhi>(x, phi, bound, n);
}
void Avx512ExactPhiRounded(const float* x, float* out, int32_t n) {
  PhiRounded<TExactPhi>(x, out, n);
}
void Avx512ExactDecodeCheckGroups(const TCheckGroups& groups, const float* posterior,
                                  float* nextPosterior) {
  DecodeCheckGroups<TExactPhi>(groups, posterior, nextPosterior);
}

#ifdef LDPCSIM_HAVE_SLEEF
void Avx512PhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
  PhiWithBound<TSleefPhi>(x, phi, bound, n);
}
void Avx512PhiRounded(const float* x, float* out, int32_t n) {
  PhiRounded<TSleefPhi>(x, out, n);
}
void Avx512DecodeCheckGroups(const TCheckGroups& groups, const float* posterior,
                             float* nextPosterior) {
  DecodeCheckGroups<TSleefPhi>(groups, posterior, nextPosterior);
}
#endif
