// The Phi kernels for AVX2, four values at a time: exactly as the C library evaluates Phi, or
// with SLEEF and a bound. Built with -mavx2 -mfma.
#include "phi/PackedPhi.h"
#include "phi/PhiKernelVector.h"
#include "phi/VectorPhi.h"
#include "simd/VectorOps256.h"

#ifdef LDPCSIM_HAVE_SLEEF
#include "phi/Sleef256.h"
#endif

namespace {

using TExactBatchPhi256 = TExactBatchPhi<TVectorOps256>;

#ifdef LDPCSIM_HAVE_SLEEF
using TSleefPhi = TVectorPhi<TVectorOps256, TSleef256>;
#endif

}  // namespace

const TPhiKernel kAvx2ExactKernel{"avx2_exact", TExactBatchPhi256::PhiWithBound,
                                  TExactBatchPhi256::PhiRounded};
#ifdef LDPCSIM_HAVE_SLEEF
const TPhiKernel kAvx2SleefKernel{"avx2_sleef", TSleefPhi::PhiWithBound, TSleefPhi::PhiRounded};
#endif
