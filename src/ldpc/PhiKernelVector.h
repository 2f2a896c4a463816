#pragma once

#include "ldpc/TPhiKernel.h"

// The vector Phi kernels (see TPhiKernel); each runs only on a processor with its instruction
// set. The exact kernels give the C library's Phi itself (bound 0).
extern const TPhiKernel kAvx2ExactKernel;
extern const TPhiKernel kAvx512ExactKernel;
#ifdef LDPCSIM_HAVE_SLEEF
extern const TPhiKernel kAvx2SleefKernel;
extern const TPhiKernel kAvx512SleefKernel;
#endif
