#include "phi/TPhiKernel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "checknode/CheckNodeArithmetic.h"
#ifdef LDPCSIM_X86_KERNELS
#include "phi/PhiKernelVector.h"
#include "simd/InstructionSets.h"
#endif

namespace {

void ScalarPhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    phi[i] = checknode::Phi(x[i]);
    bound[i] = 0.0;
  }
}

void ScalarPhiRounded(const float* x, float* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(checknode::Phi(x[i]));
}

const TPhiKernel kScalar{"scalar", ScalarPhiWithBound, ScalarPhiRounded};

std::string UnknownName() {
  std::string reason = "unknown kernel (the kernels are";
  for (const char* name : TPhiKernel::kNames) reason += std::string(" ") + name;
  return reason + ")";
}

#ifdef LDPCSIM_X86_KERNELS

// Why the exact kernel cannot stand in for the C library here; empty where it matches it.
std::string MismatchWithLibrary(const TPhiKernel& kernel) {
  const std::optional<float> x = TPhiKernel::FirstDifferenceFromLibrary(kernel);
  if (!x) return "";
  double phi, bound;
  kernel.PhiWithBound(&*x, &phi, &bound, 1);
  char reason[160];
  std::snprintf(reason, sizeof reason, "differs from the C library at x = %a (Phi %a, not %a)",
                static_cast<double>(*x), phi, checknode::Phi(*x));
  return reason;
}
const std::string& Avx2ExactMismatch() {
  static const std::string reason = MismatchWithLibrary(kAvx2ExactKernel);
  return reason;
}
const std::string& Avx512ExactMismatch() {
  static const std::string reason = MismatchWithLibrary(kAvx512ExactKernel);
  return reason;
}

#ifdef LDPCSIM_HAVE_SLEEF
constexpr const TPhiKernel* kAvx2Sleef = &kAvx2SleefKernel;
constexpr const TPhiKernel* kAvx512Sleef = &kAvx512SleefKernel;
#else
constexpr const TPhiKernel* kAvx2Sleef = nullptr;
constexpr const TPhiKernel* kAvx512Sleef = nullptr;
#endif

// A vector kernel and what it takes to use it.
struct TVectorKernel {
  std::string_view Name;
  const TPhiKernel* Built;  // null where this build lacks it
  const TInstructionSet& Instructions;
  // Null for a SLEEF kernel; for an exact kernel, its mismatch with the C library.
  const std::string& (*LibraryMismatch)();
};

const TVectorKernel kVectorKernels[] = {
    {"avx512_exact", &kAvx512ExactKernel, kAvx512, Avx512ExactMismatch},
    {"avx512_sleef", kAvx512Sleef, kAvx512, nullptr},
    {"avx2_exact", &kAvx2ExactKernel, kAvx2, Avx2ExactMismatch},
    {"avx2_sleef", kAvx2Sleef, kAvx2, nullptr},
};

TPhiKernelLookup Usable(const TVectorKernel& v) {
  if (!v.Built) return {nullptr, "not built (no SLEEF)"};
  if (!v.Instructions.ProcessorRuns()) return {nullptr, v.Instructions.Missing()};
  if (v.LibraryMismatch && !v.LibraryMismatch().empty()) return {nullptr, v.LibraryMismatch()};
  return {v.Built, ""};
}

#endif

}  // namespace

const TPhiKernel& TPhiKernel::Scalar() {
  return kScalar;
}

const TPhiKernel& TPhiKernel::Best() {
  static const TPhiKernel& best =
      *Find(Fastest([](std::string_view name) { return Find(name) != nullptr; }));
  return best;
}

TPhiKernelLookup TPhiKernel::Lookup(std::string_view name) {
  if (name == kScalar.Name) return {&kScalar, ""};
#ifdef LDPCSIM_X86_KERNELS
  for (const TVectorKernel& v : kVectorKernels)
    if (name == v.Name) return Usable(v);
#else
  if (std::ranges::find(kNames, name) != std::end(kNames))
    return {nullptr, "not built on this architecture (the vector kernels are x86-64 only)"};
#endif
  return {nullptr, UnknownName()};
}

std::vector<float> TPhiKernel::LibraryCheckValues() {
  constexpr uint32_t kStride = 4099;
  const float start = 0x1p-46f;
  const float end = 33.0f;
  uint32_t first, last;
  std::memcpy(&first, &start, sizeof first);
  std::memcpy(&last, &end, sizeof last);
  std::vector<float> x;
  x.reserve((last - first) / kStride + 2);
  for (uint32_t u = first; u <= last; u += kStride) std::memcpy(&x.emplace_back(), &u, sizeof u);
  x.push_back(32.0f);
  return x;
}

std::optional<float> TPhiKernel::FirstDifferenceFromLibrary(const TPhiKernel& kernel) {
  const std::vector<float> x = LibraryCheckValues();
  const auto n = static_cast<int32_t>(x.size());
  std::vector<double> phi(n), bound(n);
  kernel.PhiWithBound(x.data(), phi.data(), bound.data(), n);
  for (int32_t i = 0; i < n; ++i) {
    const double library = checknode::Phi(x[i]);
    if (std::memcmp(&library, &phi[i], sizeof library) != 0) return x[i];
  }
  return std::nullopt;
}
