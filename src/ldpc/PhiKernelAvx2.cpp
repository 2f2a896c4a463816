// Phi four values at a time with AVX2: exactly as the C library evaluates it, or with SLEEF and
// a bound. Built with -mavx2 -mfma.
#include <immintrin.h>

#include "ldpc/LibmVector.h"
#include "ldpc/PhiKernelVector.h"
#include "ldpc/TLDPCBlockDecoder.h"
#include "ldpc/TPhiKernel.h"
#include "ldpc/VectorOps256.h"

// Each group of four is evaluated as the C library evaluates Phi, so every bound is zero; the last
// n % 4 values go through the scalar Phi, e.g. n = 10 gives two vector steps (0..7) and scalar
// values 8 and 9.
void Avx2ExactPhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    _mm256_storeu_pd(phi + i, TLibmVector<TVectorOps256>::Phi(_mm_loadu_ps(x + i)));
    _mm256_storeu_pd(bound + i, _mm256_setzero_pd());
  }
  for (; i < n; ++i) {
    phi[i] = TLDPCBlockDecoder::Phi(x[i]);
    bound[i] = 0.0;
  }
}

// Same split as above, with each double rounded once to single precision.
void Avx2ExactPhiRounded(const float* x, float* out, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    _mm_storeu_ps(out + i, _mm256_cvtpd_ps(TLibmVector<TVectorOps256>::Phi(_mm_loadu_ps(x + i))));
  for (; i < n; ++i) out[i] = static_cast<float>(TLDPCBlockDecoder::Phi(x[i]));
}

#ifdef LDPCSIM_HAVE_SLEEF
#include <sleef.h>

namespace {

// Clears the sign bit: andnot with -0.0 keeps every other bit.
inline __m256d Abs(__m256d v) {
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

// As the AVX-512 kernel: Phi of four values and the bound on its distance from the C library's.
inline void Phi4(__m128 xf, __m256d& phi, __m256d& bound) {
  const __m256d m = Abs(_mm256_cvtps_pd(xf));
  const __m256d low = _mm256_cmp_pd(m, _mm256_set1_pd(0x1p-45), _CMP_LT_OQ);
  const __m256d high = _mm256_cmp_pd(m, _mm256_set1_pd(32.0), _CMP_GT_OQ);
  const __m256d clamped = _mm256_or_pd(low, high);
  // Clamped lanes take 2^-45 when below it and 32 otherwise; unclamped lanes get r at the final
  // blend.
  phi = _mm256_blendv_pd(_mm256_set1_pd(0x1p-45), _mm256_set1_pd(32.0), low);
  bound = _mm256_setzero_pd();
  // A movemask of 0xF means all four lanes are clamped, so the exp and log calls are skipped.
  if (_mm256_movemask_pd(clamped) == 0xF) return;
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d e = Sleef_expd4_u10avx2(m);
  const __m256d up = Sleef_logd4_u35avx2(_mm256_add_pd(e, one));
  const __m256d down = Sleef_logd4_u35avx2(_mm256_sub_pd(e, one));
  const __m256d r = _mm256_sub_pd(up, down);
  // b = 2^-49 * (e / (e - 1) + 1 + |up| + |down| + |r|), the bound TSleefPhi's comment derives.
  __m256d b = _mm256_div_pd(e, _mm256_sub_pd(e, one));
  b = _mm256_add_pd(b, one);
  b = _mm256_add_pd(b, Abs(up));
  b = _mm256_add_pd(b, Abs(down));
  b = _mm256_add_pd(b, Abs(r));
  b = _mm256_mul_pd(b, _mm256_set1_pd(0x1p-49));
  // blendv takes its second operand where the mask is set, so clamped lanes keep the clamp and a
  // zero bound.
  phi = _mm256_blendv_pd(r, phi, clamped);
  bound = _mm256_blendv_pd(b, bound, clamped);
}

}  // namespace

void Avx2PhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m256d p, b;
    Phi4(_mm_loadu_ps(x + i), p, b);
    _mm256_storeu_pd(phi + i, p);
    _mm256_storeu_pd(bound + i, b);
  }
  for (; i < n; ++i) {
    phi[i] = TLDPCBlockDecoder::Phi(x[i]);
    bound[i] = 0.0;
  }
}

void Avx2PhiRounded(const float* x, float* out, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m256d p, b;
    Phi4(_mm_loadu_ps(x + i), p, b);
    // Pads the bound by 2^-50 |p|, as OpenLanes does in the AVX-512 kernel.
    b = _mm256_add_pd(b, _mm256_mul_pd(Abs(p), _mm256_set1_pd(0x1p-50)));
    const __m128 lo = _mm256_cvtpd_ps(_mm256_sub_pd(p, b));
    const __m128 hi = _mm256_cvtpd_ps(_mm256_add_pd(p, b));
    _mm_storeu_ps(out + i, _mm256_cvtpd_ps(p));
    // A lane is open when p - b and p + b round to different floats; only those lanes are
    // recomputed with the scalar Phi.
    unsigned open = ~static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(lo, hi))) & 0xFu;
    while (open) {
      const int lane = __builtin_ctz(open);
      // Clears the lowest set bit, e.g. open = 0b0101 visits lane 0, then lane 2.
      open &= open - 1;
      out[i + lane] = static_cast<float>(TLDPCBlockDecoder::Phi(x[i + lane]));
    }
  }
  for (; i < n; ++i) out[i] = static_cast<float>(TLDPCBlockDecoder::Phi(x[i]));
}
#endif
