// The Phi kernels for AVX-512, eight values at a time: exactly as the C library evaluates Phi,
// or with SLEEF and a bound. Built with -mavx512f -mavx512dq.
#include "phi/PackedPhi.h"
#include "phi/PhiKernelVector.h"
#include "phi/VectorPhi.h"
#include "simd/VectorOps512.h"

#ifdef LDPCSIM_HAVE_SLEEF
#include "phi/Sleef512.h"
#endif

namespace {

using TExactBatchPhi512 = TExactBatchPhi<TVectorOps512>;

#ifdef LDPCSIM_HAVE_SLEEF
using TSleefPhi = TVectorPhi<TVectorOps512, TSleef512>;
#endif

}  // namespace

const TPhiKernel kAvx512ExactKernel{"avx512_exact", TExactBatchPhi512::PhiWithBound,
                                    TExactBatchPhi512::PhiRounded};
#ifdef LDPCSIM_HAVE_SLEEF
const TPhiKernel kAvx512SleefKernel{"avx512_sleef", TSleefPhi::PhiWithBound, TSleefPhi::PhiRounded};
#endif
