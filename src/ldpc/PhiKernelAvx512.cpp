// Phi eight values at a time with AVX-512 and SLEEF. Built with -mavx512f -mavx512dq.
#ifdef LDPCSIM_HAVE_SLEEF
#include <immintrin.h>
#include <sleef.h>

#include "ldpc/PhiKernelVector.h"
#include "ldpc/TLDPCBlockDecoder.h"
#include "ldpc/TPhiKernel.h"

namespace {

// The all-lanes conversions, written with a zero mask (GCC 12 warns on the unmasked forms).
inline __m256 ToFloat(__m512d v) { return _mm512_maskz_cvtpd_ps(0xFF, v); }

// Phi of eight values and the bound on its distance from the C library's evaluation: one ulp
// of each of the three functions in either library, carried through ln(e - 1) and
// ln(e + 1), with a margin of eight.
inline void Phi8(__m256 xf, __m512d& phi, __m512d& bound) {
  const __m512d m = _mm512_abs_pd(_mm512_maskz_cvtps_pd(0xFF, xf));
  const __mmask8 low = _mm512_cmp_pd_mask(m, _mm512_set1_pd(0x1p-45), _CMP_LT_OQ);
  const __mmask8 high = _mm512_cmp_pd_mask(m, _mm512_set1_pd(32.0), _CMP_GT_OQ);
  const __mmask8 clamped = low | high;
  phi = _mm512_mask_blend_pd(low, _mm512_set1_pd(0x1p-45), _mm512_set1_pd(32.0));
  bound = _mm512_setzero_pd();
  if (clamped == 0xFF) return;
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d e = Sleef_expd8_u10avx512f(m);
  const __m512d up = Sleef_logd8_u10avx512f(_mm512_add_pd(e, one));
  const __m512d down = Sleef_logd8_u10avx512f(_mm512_sub_pd(e, one));
  const __m512d r = _mm512_sub_pd(up, down);
  __m512d b = _mm512_div_pd(e, _mm512_sub_pd(e, one));
  b = _mm512_add_pd(b, one);
  b = _mm512_add_pd(b, _mm512_abs_pd(up));
  b = _mm512_add_pd(b, _mm512_abs_pd(down));
  b = _mm512_add_pd(b, _mm512_abs_pd(r));
  b = _mm512_mul_pd(b, _mm512_set1_pd(0x1p-48));
  phi = _mm512_mask_blend_pd(clamped, r, phi);
  bound = _mm512_mask_blend_pd(clamped, b, bound);
}

}  // namespace

void Avx512PhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m512d p, b;
    Phi8(_mm256_loadu_ps(x + i), p, b);
    _mm512_storeu_pd(phi + i, p);
    _mm512_storeu_pd(bound + i, b);
  }
  for (; i < n; ++i) {
    phi[i] = TLDPCBlockDecoder::Phi(x[i]);
    bound[i] = 0.0;
  }
}

void Avx512PhiRounded(const float* x, float* out, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m512d p, b;
    Phi8(_mm256_loadu_ps(x + i), p, b);
    // Pad the bound as RoundSettled does; lanes whose rounding stays open go to the C library.
    b = _mm512_add_pd(b, _mm512_mul_pd(_mm512_abs_pd(p), _mm512_set1_pd(0x1p-50)));
    const __m256 lo = ToFloat(_mm512_sub_pd(p, b));
    const __m256 hi = ToFloat(_mm512_add_pd(p, b));
    _mm256_storeu_ps(out + i, ToFloat(p));
    unsigned open =
        ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(lo, hi, _CMP_EQ_OQ))) & 0xFFu;
    while (open) {
      const int lane = __builtin_ctz(open);
      open &= open - 1;
      out[i + lane] = static_cast<float>(TLDPCBlockDecoder::Phi(x[i + lane]));
    }
  }
  for (; i < n; ++i) out[i] = static_cast<float>(TLDPCBlockDecoder::Phi(x[i]));
}
#endif
