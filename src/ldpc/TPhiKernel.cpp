/*
 * Chooses and vets the Phi kernels the decoder runs. The scalar kernel calls
 * TLDPCBlockDecoder::Phi with bound 0. A vector kernel is offered only where the processor has its
 * instructions, and an exact one only after a one-time comparison with the library's values. Best
 * and Find apply the same usability tests.
 */
#include "ldpc/TPhiKernel.h"

#include <cstdint>
#include <cstring>

#include "ldpc/PhiKernelVector.h"
#include "ldpc/TLDPCBlockDecoder.h"

namespace {

void ScalarPhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    phi[i] = TLDPCBlockDecoder::Phi(x[i]);
    // Every value is the library's own, so a zero bound means RoundSettled never calls back.
    bound[i] = 0.0;
  }
}

void ScalarPhiRounded(const float* x, float* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(TLDPCBlockDecoder::Phi(x[i]));
}

// No group decoder, so a TFastDecoder with this kernel decodes every check in chunks.
const TPhiKernel kScalar{"scalar", ScalarPhiWithBound, ScalarPhiRounded, nullptr};

bool HasAvx2() {
  // The AVX2 kernels also need fused multiply-add.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
bool HasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}

// The exact kernels repeat the C library's own exp and log; one is used only where it gives the
// library's Phi bit for bit, checked on every 4099th float from just below 2^-45 to just above
// 32 (about 100000 values, a few milliseconds) and on the upper clamp boundary.
bool MatchesLibrary(const TPhiKernel& kernel) {
  constexpr int32_t kChunk = 512;
  float x[kChunk];
  double phi[kChunk], bound[kChunk];
  const float start = 0x1p-46f;
  const float end = 33.0f;
  uint32_t first, last;
  std::memcpy(&first, &start, sizeof first);
  std::memcpy(&last, &end, sizeof last);
  // Positive floats order like their bit patterns, so stepping the pattern by 4099 walks the range
  // upward, in batches of up to 512 per kernel call.
  for (uint32_t u = first; u <= last;) {
    int32_t n = 0;
    for (; n < kChunk && u <= last; ++n, u += 4099) std::memcpy(&x[n], &u, sizeof u);
    // A batch that ends short also carries 32.0f, the clamp boundary.
    if (n < kChunk) x[n++] = 32.0f;
    kernel.PhiWithBound(x, phi, bound, n);
    for (int32_t i = 0; i < n; ++i) {
      const double library = TLDPCBlockDecoder::Phi(x[i]);
      // Compares bits, not values, so any difference in the last place rejects the kernel.
      if (std::memcmp(&library, &phi[i], sizeof library) != 0) return false;
    }
  }
  return true;
}

bool Avx2ExactUsable() {
  // As a function-local static, the comparison runs once on first use and later calls reuse its
  // answer.
  static const bool usable = HasAvx2() && MatchesLibrary(kAvx2ExactKernel);
  return usable;
}
bool Avx512ExactUsable() {
  static const bool usable = HasAvx512() && MatchesLibrary(kAvx512ExactKernel);
  return usable;
}

}  // namespace

const TPhiKernel& TPhiKernel::Scalar() {
  return kScalar;
}

const TPhiKernel& TPhiKernel::Best() {
  if (Avx512ExactUsable()) return kAvx512ExactKernel;
#ifdef LDPCSIM_HAVE_SLEEF
  if (HasAvx512()) return kAvx512SleefKernel;
#endif
  if (Avx2ExactUsable()) return kAvx2ExactKernel;
#ifdef LDPCSIM_HAVE_SLEEF
  if (HasAvx2()) return kAvx2SleefKernel;
#endif
  return kScalar;
}

const TPhiKernel* TPhiKernel::Find(const char* name) {
  if (std::strcmp(name, kScalar.Name) == 0) return &kScalar;
  if (std::strcmp(name, kAvx2ExactKernel.Name) == 0 && Avx2ExactUsable()) return &kAvx2ExactKernel;
  if (std::strcmp(name, kAvx512ExactKernel.Name) == 0 && Avx512ExactUsable())
    return &kAvx512ExactKernel;
#ifdef LDPCSIM_HAVE_SLEEF
  if (std::strcmp(name, kAvx2SleefKernel.Name) == 0 && HasAvx2()) return &kAvx2SleefKernel;
  if (std::strcmp(name, kAvx512SleefKernel.Name) == 0 && HasAvx512()) return &kAvx512SleefKernel;
#endif
  return nullptr;
}
