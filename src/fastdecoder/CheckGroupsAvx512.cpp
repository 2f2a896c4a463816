// The check groups decoded with the AVX-512 kernels' Phi, exact or with SLEEF and a bound: the
// doubles of eight lanes in one vector, the batch Phi as the kernel evaluates it. Built with
// -mavx512f -mavx512dq.
#include <immintrin.h>

#include "fastdecoder/CheckGroupKernels.h"
#include "fastdecoder/CheckGroupsVector.h"
#include "phi/PackedPhi.h"
#include "phi/VectorPhi.h"
#include "simd/LibmVector.h"
#include "simd/VectorOps512.h"

#ifdef LDPCSIM_HAVE_SLEEF
#include "phi/Sleef512.h"
#endif

namespace {

// Eight doubles in one vector.
struct TEightLanes512 {
  using TOps = TVectorOps512;
  using D = __m512d;
  static D Widen(__m256 v) { return TOps::Widen(v); }
  static __m256 Narrow(D v) { return TOps::Narrow(v); }
  static D Load(const double* p) { return _mm512_loadu_pd(p); }
};

using TExactPhi = TVectorPhi<TVectorOps512, TLibmVector<TVectorOps512>>;
using TExactBatchPhi512 = TExactBatchPhi<TVectorOps512>;

#ifdef LDPCSIM_HAVE_SLEEF
using TSleefPhi = TVectorPhi<TVectorOps512, TSleef512>;
#endif

}  // namespace

const TCheckGroupDecoder kAvx512ExactCheckGroups =
    DecodeCheckGroups<TEightLanes512, TExactPhi, TExactBatchPhi512>;
#ifdef LDPCSIM_HAVE_SLEEF
const TCheckGroupDecoder kAvx512SleefCheckGroups =
    DecodeCheckGroups<TEightLanes512, TSleefPhi, TSleefPhi>;
#endif
