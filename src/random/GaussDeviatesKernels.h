#pragma once

// The vector variants of GaussDeviates; each runs only on a processor with its instruction set.
// x86-64 code: CMakeLists.txt builds GaussDeviatesAvx2.cpp and GaussDeviatesAvx512.cpp, and
// defines LDPCSIM_X86_KERNELS, only there.
#if !defined(LDPCSIM_X86_KERNELS) || !defined(__x86_64__)
#error "the vector Gaussian deviates are built only for x86-64, with LDPCSIM_X86_KERNELS defined"
#endif

#include "random/GaussDeviates.h"

extern const TGaussDeviatesKernel kGaussDeviatesAvx2;
extern const TGaussDeviatesKernel kGaussDeviatesAvx512;
