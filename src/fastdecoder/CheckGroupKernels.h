#pragma once

// The group decoders of the vector Phi kernels (PhiKernelVector.h), with the same instruction
// sets. x86-64 code: CMakeLists.txt builds CheckGroupsAvx2.cpp and CheckGroupsAvx512.cpp, and
// defines LDPCSIM_X86_KERNELS, only there.
#if !defined(LDPCSIM_X86_KERNELS) || !defined(__x86_64__)
#error "the vector group decoders are built only for x86-64, with LDPCSIM_X86_KERNELS defined"
#endif

#include "fastdecoder/CheckGroupDecoders.h"

extern const TCheckGroupDecoder kAvx2ExactCheckGroups;
extern const TCheckGroupDecoder kAvx512ExactCheckGroups;
#ifdef LDPCSIM_HAVE_SLEEF
extern const TCheckGroupDecoder kAvx2SleefCheckGroups;
extern const TCheckGroupDecoder kAvx512SleefCheckGroups;
#endif
