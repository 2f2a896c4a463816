// The Phi kernels for AVX-512, eight values at a time: exactly as the C library evaluates Phi,
// or with SLEEF and a bound; both decode whole groups of eight checks side by side. Built with
// -mavx512f -mavx512dq.
#include <immintrin.h>

#include "checknode/CheckNodeArithmetic.h"
#include "phi/PhiKernelVector.h"
#include "phi/VectorPhi.h"
#include "simd/LibmVector.h"
#include "simd/VectorOps512.h"

#ifdef LDPCSIM_HAVE_SLEEF
#include <sleef.h>
#endif

namespace {

using TExactPhi = TVectorPhi<TVectorOps512, TLibmVector<TVectorOps512>>;

#ifdef LDPCSIM_HAVE_SLEEF
struct TSleef512 {
  static constexpr bool kExact = false;
  static __m512d Exp(__m512d v) { return Sleef_expd8_u10avx512f(v); }
  static __m512d Log(__m512d v) { return Sleef_logd8_u35avx512f(v); }
};
using TSleefPhi = TVectorPhi<TVectorOps512, TSleef512>;
#endif

constexpr int kSlots = TCheckGroups::kDegree;
constexpr int kLanes = TCheckGroups::kLanes;

// The single-precision value of base + sign * phi[j] in each lane, where roundings the bound
// leaves open are settled with the C library's Phi of that lane's t (which also replaces the
// lane's phi and clears its bound). The exact kernel has no bound to read.
template <class TPhi>
inline __m256 SettledSum(__m512d base, double sign, int j, double (*phi)[kLanes],
                         double (*bound)[kLanes], const float (*t)[kLanes]) {
  const __m512d p = _mm512_loadu_pd(phi[j]);
  const __m512d v = sign > 0 ? _mm512_add_pd(base, p) : _mm512_sub_pd(base, p);
  __m256 rounded = TVectorOps512::Narrow(v);
  if constexpr (!TPhi::kExact) {
    if (unsigned open = TPhi::RoundingOpen(v, _mm512_loadu_pd(bound[j]))) {
      alignas(32) float r[kLanes];
      alignas(64) double baseLane[kLanes];
      _mm256_store_ps(r, rounded);
      _mm512_store_pd(baseLane, base);
      while (open) {
        const int lane = __builtin_ctz(open);
        open &= open - 1;
        phi[j][lane] = checknode::Phi(t[j][lane]);
        bound[j][lane] = 0.0;
        r[lane] = static_cast<float>(sign > 0 ? baseLane[lane] + phi[j][lane]
                                              : baseLane[lane] - phi[j][lane]);
      }
      rounded = _mm256_load_ps(r);
    }
  }
  return rounded;
}

template <class TPhi>
void DecodeCheckGroups(const TCheckGroups& groups, const float* posterior, float* nextPosterior) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  for (int32_t g = 0; g < groups.Count; ++g) {
    const int32_t* bit = groups.Bit + g * kSlots * kLanes;
    float* message = groups.Message + g * kSlots * kLanes;
    alignas(32) float t[kSlots][kLanes];
    alignas(64) double phi[kSlots][kLanes];
    alignas(64) double bound[kSlots][kLanes];
    __mmask8 positive = 0xFF;  // sign product of the values t, zero counting as negative
    __mmask8 zeroFirst = 0;    // checks whose first neighbour has posterior exactly zero
    for (int j = 0; j < kSlots; ++j) {
      const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bit + j * kLanes));
      const __m256 post = _mm256_i32gather_ps(posterior, index, 4);
      if (j == 0)
        zeroFirst =
            static_cast<__mmask8>(_mm256_movemask_ps(_mm256_cmp_ps(post, zero, _CMP_EQ_OQ)));
      const __m256 tj = _mm256_sub_ps(post, _mm256_loadu_ps(message + j * kLanes));
      _mm256_store_ps(t[j], tj);
      const __mmask8 pos =
          static_cast<__mmask8>(_mm256_movemask_ps(_mm256_cmp_ps(tj, zero, _CMP_GT_OQ)));
      positive = j == 0 ? pos : static_cast<__mmask8>(~(positive ^ pos) & 0xFF);
      __m512d b;
      _mm512_store_pd(phi[j], TPhi::Phi(tj, b));
      if constexpr (!TPhi::kExact) _mm512_store_pd(bound[j], b);
    }

    __m256 sum = SettledSum<TPhi>(_mm512_setzero_pd(), 1.0, 0, phi, bound, t);
    for (int j = 1; j < kSlots; ++j) {
      const __m256 next = SettledSum<TPhi>(TVectorOps512::Widen(sum), 1.0, j, phi, bound, t);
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
    const __m512d magnitude = TVectorOps512::Widen(_mm256_andnot_ps(signBit, total));

    for (int j = 0; j < kSlots; ++j) {
      const __m256 tj = _mm256_load_ps(t[j]);
      const __m256 x = _mm256_blendv_ps(SettledSum<TPhi>(magnitude, -1.0, j, phi, bound, t), total,
                                        _mm256_cmp_ps(tj, zero, _CMP_EQ_OQ));
      const __m256 m = TPhi::Rounded(x);
      // Negative where the sum and t differ in sign (zero counting as negative).
      const __m256 differ = _mm256_xor_ps(_mm256_cmp_ps(tj, zero, _CMP_GT_OQ), sumPositive);
      _mm256_storeu_ps(message + j * kLanes,
                       _mm256_blendv_ps(m, _mm256_xor_ps(m, signBit), differ));
    }
    for (int lane = 0; lane < kLanes; ++lane)
      for (int j = 0; j < kSlots; ++j) {
        const int32_t v = bit[j * kLanes + lane];
        nextPosterior[v] = nextPosterior[v] + message[j * kLanes + lane];
      }
  }
}

}  // namespace

const TPhiKernel kAvx512ExactKernel{"avx512_exact", TExactPhi::PhiWithBound, TExactPhi::PhiRounded,
                                    DecodeCheckGroups<TExactPhi>};
#ifdef LDPCSIM_HAVE_SLEEF
const TPhiKernel kAvx512SleefKernel{"avx512_sleef", TSleefPhi::PhiWithBound, TSleefPhi::PhiRounded,
                                    DecodeCheckGroups<TSleefPhi>};
#endif
