// The Phi kernels for AVX-512, eight values at a time: exactly as the C library evaluates Phi,
// or with SLEEF and a bound; both decode whole groups of eight checks side by side. Built with
// -mavx512f -mavx512dq.
#include <immintrin.h>

#include "phi/CheckGroupsVector.h"
#include "phi/PackedPhi.h"
#include "phi/PhiKernelVector.h"
#include "phi/VectorPhi.h"
#include "simd/LibmVector.h"
#include "simd/VectorOps512.h"
#include "simd/VectorPack.h"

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
  static __m512d LogFarFromOne(__m512d v) { return Log(v); }
};
using TSleefPhi = TVectorPhi<TVectorOps512, TSleef512>;
#endif

// Eight doubles in one vector, for the check groups.
struct TEightLanes512 {
  using TOps = TVectorOps512;
  using D = __m512d;
  static D Widen(__m256 v) { return TOps::Widen(v); }
  static __m256 Narrow(D v) { return TOps::Narrow(v); }
  static D Load(const double* p) { return _mm512_loadu_pd(p); }
};

using TExactBatchPhi512 = TExactBatchPhi<TVectorOps512>;

}  // namespace

const TPhiKernel kAvx512ExactKernel{
    "avx512_exact", TExactBatchPhi512::PhiWithBound, TExactBatchPhi512::PhiRounded,
    DecodeCheckGroups<TEightLanes512, TExactPhi, TExactBatchPhi512>};
#ifdef LDPCSIM_HAVE_SLEEF
const TPhiKernel kAvx512SleefKernel{"avx512_sleef", TSleefPhi::PhiWithBound, TSleefPhi::PhiRounded,
                                    DecodeCheckGroups<TEightLanes512, TSleefPhi, TSleefPhi>};
#endif
