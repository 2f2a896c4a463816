#include "ldpc/TPhiKernel.h"

#include <cstring>

#include "ldpc/PhiKernelVector.h"
#include "ldpc/TLDPCBlockDecoder.h"

namespace {

void ScalarPhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    phi[i] = TLDPCBlockDecoder::Phi(x[i]);
    bound[i] = 0.0;
  }
}

void ScalarPhiRounded(const float* x, float* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(TLDPCBlockDecoder::Phi(x[i]));
}

const TPhiKernel kScalar{"scalar", ScalarPhiWithBound, ScalarPhiRounded, nullptr};

#ifdef LDPCSIM_HAVE_SLEEF
const TPhiKernel kAvx2{"avx2", Avx2PhiWithBound, Avx2PhiRounded, nullptr};
const TPhiKernel kAvx512{"avx512", Avx512PhiWithBound, Avx512PhiRounded, Avx512DecodeCheckGroups};

bool HasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
bool HasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}
#endif

}  // namespace

const TPhiKernel& TPhiKernel::Scalar() {
  return kScalar;
}

const TPhiKernel& TPhiKernel::Best() {
#ifdef LDPCSIM_HAVE_SLEEF
  if (HasAvx512()) return kAvx512;
  if (HasAvx2()) return kAvx2;
#endif
  return kScalar;
}

const TPhiKernel* TPhiKernel::Find(const char* name) {
  if (std::strcmp(name, kScalar.Name) == 0) return &kScalar;
#ifdef LDPCSIM_HAVE_SLEEF
  if (std::strcmp(name, kAvx2.Name) == 0 && HasAvx2()) return &kAvx2;
  if (std::strcmp(name, kAvx512.Name) == 0 && HasAvx512()) return &kAvx512;
#endif
  return nullptr;
}
