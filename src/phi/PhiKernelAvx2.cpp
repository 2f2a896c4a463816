// The Phi kernels for AVX2, four values at a time: exactly as the C library evaluates Phi, or
// with SLEEF and a bound. Built with -mavx2 -mfma.
#include "phi/PhiKernelVector.h"
#include "phi/VectorPhi.h"
#include "simd/LibmVector.h"
#include "simd/VectorOps256.h"

#ifdef LDPCSIM_HAVE_SLEEF
#include <sleef.h>
#endif

namespace {

using TExactPhi = TVectorPhi<TVectorOps256, TLibmVector<TVectorOps256>>;

#ifdef LDPCSIM_HAVE_SLEEF
struct TSleef256 {
  static constexpr bool kExact = false;
  static __m256d Exp(__m256d v) { return Sleef_expd4_u10avx2(v); }
  static __m256d Log(__m256d v) { return Sleef_logd4_u35avx2(v); }
  static __m256d LogFarFromOne(__m256d v) { return Log(v); }
};
using TSleefPhi = TVectorPhi<TVectorOps256, TSleef256>;
#endif

}  // namespace

const TPhiKernel kAvx2ExactKernel{"avx2_exact", TExactPhi::PhiWithBound, TExactPhi::PhiRounded,
                                  nullptr};
#ifdef LDPCSIM_HAVE_SLEEF
const TPhiKernel kAvx2SleefKernel{"avx2_sleef", TSleefPhi::PhiWithBound, TSleefPhi::PhiRounded,
                                  nullptr};
#endif
