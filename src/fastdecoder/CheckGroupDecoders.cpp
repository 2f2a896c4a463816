/*
 * Finds a kernel's group decoder by comparing addresses with a fixed table, which exists only when
 * LDPCSIM_X86_KERNELS is defined and has SLEEF rows only with LDPCSIM_HAVE_SLEEF. Any kernel not
 * in the table gets null.
 */
#include "fastdecoder/CheckGroupDecoders.h"

#ifdef LDPCSIM_X86_KERNELS
#include "fastdecoder/CheckGroupKernels.h"
#include "phi/PhiKernelVector.h"
#endif

namespace {

#ifdef LDPCSIM_X86_KERNELS
struct TKernelGroups {
  const TPhiKernel* Kernel;
  const TCheckGroupDecoder& Decode;
};

const TKernelGroups kKernelGroups[] = {
    {&kAvx512ExactKernel, kAvx512ExactCheckGroups},
    {&kAvx2ExactKernel, kAvx2ExactCheckGroups},
#ifdef LDPCSIM_HAVE_SLEEF
    {&kAvx512SleefKernel, kAvx512SleefCheckGroups},
    {&kAvx2SleefKernel, kAvx2SleefCheckGroups},
#endif
};
#endif

}  // namespace

TCheckGroupDecoder CheckGroupDecoderFor([[maybe_unused]] const TPhiKernel& kernel) {
#ifdef LDPCSIM_X86_KERNELS
  // Matches the kernel by identity, so an equal copy of a listed kernel does not match.
  for (const TKernelGroups& entry : kKernelGroups)
    if (entry.Kernel == &kernel) return entry.Decode;
#endif
  return nullptr;
}
