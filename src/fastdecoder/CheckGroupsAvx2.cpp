// The check groups decoded with the AVX2 kernels' Phi, exact or with SLEEF and a bound: the
// doubles of eight lanes in two vectors, the batch Phi as the kernel evaluates it. Built with
// -mavx2 -mfma.
#include <immintrin.h>

#include "fastdecoder/CheckGroupKernels.h"
#include "fastdecoder/CheckGroupsVector.h"
#include "phi/PackedPhi.h"
#include "phi/VectorPhi.h"
#include "simd/LibmVector.h"
#include "simd/VectorOps256.h"
#include "simd/VectorPack.h"

#ifdef LDPCSIM_HAVE_SLEEF
#include "phi/Sleef256.h"
#endif

namespace {

// Eight doubles in two vectors.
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

// Each kernel's Phi over the eight lanes (whose rounding test SettledSum takes) and its batch Phi.
using TExactPhi8 = TVectorPhi<TEightLanes256::TOps, TLibmVector<TEightLanes256::TOps>>;
using TExactBatchPhi256 = TExactBatchPhi<TVectorOps256>;

#ifdef LDPCSIM_HAVE_SLEEF
using TSleefPhi8 = TVectorPhi<TEightLanes256::TOps, TSleef256>;
using TSleefPhi = TVectorPhi<TVectorOps256, TSleef256>;
#endif

}  // namespace

const TCheckGroupDecoder kAvx2ExactCheckGroups =
    DecodeCheckGroups<TEightLanes256, TExactPhi8, TExactBatchPhi256>;
#ifdef LDPCSIM_HAVE_SLEEF
const TCheckGroupDecoder kAvx2SleefCheckGroups =
    DecodeCheckGroups<TEightLanes256, TSleefPhi8, TSleefPhi>;
#endif
