#pragma once

// The vector Phi kernels (see TPhiKernel); each runs only on a processor with its instruction
// set. The exact kernels give the C library's Phi itself (bound 0). x86-64 code: CMakeLists.txt
// builds PhiKernelAvx2.cpp, PhiKernelAvx512.cpp and LibmTables.cpp, and defines
// LDPCSIM_X86_KERNELS, only there.
#if !defined(LDPCSIM_X86_KERNELS) || !defined(__x86_64__)
#error "the vector Phi kernels are built only for x86-64, with LDPCSIM_X86_KERNELS defined"
#endif

#include "phi/TPhiKernel.h"

extern const TPhiKernel kAvx2ExactKernel;
extern const TPhiKernel kAvx512ExactKernel;
#ifdef LDPCSIM_HAVE_SLEEF
extern const TPhiKernel kAvx2SleefKernel;
extern const TPhiKernel kAvx512SleefKernel;
#endif
