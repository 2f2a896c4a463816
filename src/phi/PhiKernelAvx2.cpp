// The Phi kernels for AVX2, four values at a time: exactly as the C library evaluates Phi, or
// with SLEEF and a bound; both decode whole groups of eight checks side by side, with the doubles
// of eight lanes in two vectors. Built with -mavx2 -mfma.
#include <immintrin.h>

#include "phi/CheckGroupsVector.h"
#include "phi/PackedPhi.h"
#include "phi/PhiKernelVector.h"
#include "phi/VectorPhi.h"
#include "simd/LibmVector.h"
#include "simd/VectorOps256.h"
#include "simd/VectorPack.h"

#ifdef LDPCSIM_HAVE_SLEEF
#include <sleef.h>
#endif

namespace {

// Eight doubles in two vectors, for the check groups.
struct TEightLanes256 {
  using TOps = TVectorPack<TVectorOps256, 2>;
  using D = TOps::D;
  static D Widen(__m256 v) {
    return TOps::Widen({{_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1)}});
  }
  static __m256 Narrow(const D& v) {
    const TOps::F f = TOps::Narrow(v);
    return _mm256_set_m128(f.v[1], f.v[0]);
  }
  static D Load(const double* p) { return {{_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)}}; }
};

// Each kernel's Phi over the check groups' eight lanes (whose rounding test SettledSum takes) and
// its batch Phi.
using TExactPhi8 = TVectorPhi<TEightLanes256::TOps, TLibmVector<TEightLanes256::TOps>>;
using TExactBatchPhi256 = TExactBatchPhi<TVectorOps256>;

#ifdef LDPCSIM_HAVE_SLEEF
struct TSleef256 {
  static constexpr bool kExact = false;
  static __m256d Exp(__m256d v) { return Sleef_expd4_u10avx2(v); }
  static __m256d Log(__m256d v) { return Sleef_logd4_u35avx2(v); }
  static __m256d LogFarFromOne(__m256d v) { return Log(v); }
};
using TSleefPhi8 = TVectorPhi<TEightLanes256::TOps, TSleef256>;
using TSleefPhi = TVectorPhi<TVectorOps256, TSleef256>;
#endif

}  // namespace

const TPhiKernel kAvx2ExactKernel{"avx2_exact", TExactBatchPhi256::PhiWithBound,
                                  TExactBatchPhi256::PhiRounded,
                                  DecodeCheckGroups<TEightLanes256, TExactPhi8, TExactBatchPhi256>};
#ifdef LDPCSIM_HAVE_SLEEF
const TPhiKernel kAvx2SleefKernel{"avx2_sleef", TSleefPhi::PhiWithBound, TSleefPhi::PhiRounded,
                                  DecodeCheckGroups<TEightLanes256, TSleefPhi8, TSleefPhi>};
#endif
