/*
 * Registers the Phi kernels fastest first: the scalar kernel built here, and each vector kernel
 * with the instruction set it needs, or only the reason this build lacks it. The exact entries
 * carry MismatchWithLibrary, which evaluates a kernel over a spread of floats and compares each
 * result bit for bit with checknode::Phi.
 */
#include "phi/TPhiKernel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "checknode/CheckNodeArithmetic.h"
#ifdef LDPCSIM_X86_KERNELS
#include "phi/PhiKernelVector.h"
#include "simd/InstructionSets.h"
#endif

namespace {

void ScalarPhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    phi[i] = checknode::Phi(x[i]);
    // 0 because each value is checknode::Phi itself.
    bound[i] = 0.0;
  }
}

void ScalarPhiRounded(const float* x, float* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(checknode::Phi(x[i]));
}

const TPhiKernel kScalar{"scalar", ScalarPhiWithBound, ScalarPhiRounded};

// Each vector kernel as this build has it.
using TBuild = TVariantRegistry<TPhiKernel>::TBuild;
#ifdef LDPCSIM_X86_KERNELS
constexpr TBuild kAvx512Exact{kAvx512ExactKernel, &kAvx512};
constexpr TBuild kAvx2Exact{kAvx2ExactKernel, &kAvx2};
#ifdef LDPCSIM_HAVE_SLEEF
constexpr TBuild kAvx512Sleef{kAvx512SleefKernel, &kAvx512};
constexpr TBuild kAvx2Sleef{kAvx2SleefKernel, &kAvx2};
#else
// A build holding only this text names no kernel.
constexpr TBuild kSleefNotBuilt{"not built (no SLEEF)"};
constexpr TBuild kAvx512Sleef = kSleefNotBuilt, kAvx2Sleef = kSleefNotBuilt;
#endif
#else
constexpr TBuild kVectorNotBuilt{
    "not built on this architecture (the vector kernels are x86-64 only)"};
constexpr TBuild kAvx512Exact = kVectorNotBuilt, kAvx512Sleef = kVectorNotBuilt,
                 kAvx2Exact = kVectorNotBuilt, kAvx2Sleef = kVectorNotBuilt;
#endif

// The first of the check values at which kernel.PhiWithBound differs from the C library's Phi.
std::optional<float> FirstDifferenceFromLibrary(const TPhiKernel& kernel) {
  const std::vector<float> x = TPhiKernel::LibraryCheckValues();
  const auto n = static_cast<int32_t>(x.size());
  std::vector<double> phi(n), bound(n);
  kernel.PhiWithBound(x.data(), phi.data(), bound.data(), n);
  for (int32_t i = 0; i < n; ++i) {
    const double library = checknode::Phi(x[i]);
    // Bitwise comparison, so a differing sign of zero or NaN payload also counts as a difference.
    if (std::memcmp(&library, &phi[i], sizeof library) != 0) return x[i];
  }
  return std::nullopt;
}

}  // namespace

const TVariantRegistry<TPhiKernel>& TPhiKernel::Kernels() {
  // Built once, on the first call.
  static const TVariantRegistry<TPhiKernel> kernels(
      "kernel", {{"avx512_exact", kAvx512Exact, MismatchWithLibrary},
                 {"avx512_sleef", kAvx512Sleef},
                 {"avx2_exact", kAvx2Exact, MismatchWithLibrary},
                 {"avx2_sleef", kAvx2Sleef},
                 {"scalar", kScalar}});
  return kernels;
}

const TPhiKernel& TPhiKernel::Scalar() {
  return kScalar;
}

std::vector<float> TPhiKernel::LibraryCheckValues() {
  // Positive floats are ordered like their bit patterns, so stepping the pattern by 4099 spaces
  // the values evenly in units of the last place.
  constexpr uint32_t kStride = 4099;
  const float start = 0x1p-46f;
  const float end = 33.0f;
  uint32_t first, last;
  std::memcpy(&first, &start, sizeof first);
  std::memcpy(&last, &end, sizeof last);
  std::vector<float> x;
  // The steps, plus the first value and the appended 32.
  x.reserve((last - first) / kStride + 2);
  for (uint32_t u = first; u <= last; u += kStride) std::memcpy(&x.emplace_back(), &u, sizeof u);
  // The stride need not land on 32 itself, so the clamp boundary is added explicitly.
  x.push_back(32.0f);
  return x;
}

std::string TPhiKernel::MismatchWithLibrary(const TPhiKernel& kernel) {
  const std::optional<float> x = FirstDifferenceFromLibrary(kernel);
  if (!x) return "";
  double phi, bound;
  // Evaluates the first differing value once more to print the kernel's result beside the
  // library's.
  kernel.PhiWithBound(&*x, &phi, &bound, 1);
  char reason[160];
  std::snprintf(reason, sizeof reason, "differs from the C library at x = %a (Phi %a, not %a)",
                static_cast<double>(*x), phi, checknode::Phi(*x));
  return reason;
}
