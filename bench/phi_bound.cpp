// Exhaustive check of the vector Phi kernels: for every float x from 2^-45 to 32 (the values
// whose Phi goes through the exponential and the logarithms), the kernel's Phi must lie within
// its reported bound of the C library's Phi (for the exact kernel, whose bound is 0: equal it).
// Prints, per kernel, the count of values outside the bound and the largest distance as a fraction
// of the bound; exits with status 1 on any value outside it. Takes a few seconds per kernel.
// A kernel this build or processor lacks is reported with the reason and left out, except that
// a kernel LDPCSIM_REQUIRE_KERNELS names (see tests/common/RequiredVariants.h) or an unknown name
// makes the exit status 1.
//
// Usage: ldpcsim_phi_bound [kernel ...]   (default: every vector kernel)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "RequiredVariants.h"
#include "checknode/CheckNodeArithmetic.h"
#include "phi/TPhiKernel.h"

namespace {

uint32_t Bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

struct TTally {
  int64_t Outside = 0;
  double Worst = 0;  // largest distance / bound
};

// Checks the chunks slice, slice + slices, ... of the floats with bit patterns first to last.
TTally CheckSlice(const TPhiKernel& kernel, uint64_t first, uint64_t last, uint32_t slice,
                  uint32_t slices) {
  constexpr int32_t kChunk = 4096;
  std::vector<float> x(kChunk);
  std::vector<double> phi(kChunk), bound(kChunk);
  TTally tally;
  for (uint64_t start = first + uint64_t{slice} * kChunk; start <= last;
       start += uint64_t{slices} * kChunk) {
    int32_t n = 0;
    for (; n < kChunk && start + n <= last; ++n) {
      const auto u = static_cast<uint32_t>(start + n);
      std::memcpy(&x[n], &u, sizeof u);
    }
    kernel.PhiWithBound(x.data(), phi.data(), bound.data(), n);
    for (int32_t i = 0; i < n; ++i) {
      const double distance = std::fabs(phi[i] - checknode::Phi(x[i]));
      if (!(distance <= bound[i])) {
        if (tally.Outside++ < 5)
          std::printf("  x = %a: Phi %a, C library %a, bound %g\n", static_cast<double>(x[i]),
                      phi[i], checknode::Phi(x[i]), bound[i]);
      } else if (bound[i] > 0) {
        tally.Worst = std::max(tally.Worst, distance / bound[i]);
      }
    }
  }
  return tally;
}

}  // namespace

int main(int argc, char** argv) {
  using TKernelRequirement = requiredvariants::TRequirement<TPhiKernel>;
  std::vector<std::string> names(argv + 1, argv + argc);
  if (names.empty())
    for (const char* name : TPhiKernel::Kernels().Names())
      if (name != std::string_view(TPhiKernel::Scalar().Name)) names.emplace_back(name);
  const std::vector<std::string> required = requiredvariants::RequiredNames<TPhiKernel>();
  const uint64_t first = Bits(0x1p-45f);
  const uint64_t last = Bits(32.0f);
  const uint32_t threads = std::max(1u, std::thread::hardware_concurrency());
  bool ok = true;
  for (const std::string& name : required) {
    const TPhiKernelLookup lookup = TPhiKernel::Lookup(name);
    if (!lookup.Variant) {
      std::printf("%s: required by %s: %s\n", name.c_str(), TKernelRequirement::kVariable,
                  lookup.Unavailable.c_str());
      ok = false;
    }
  }
  for (const std::string& name : names) {
    const TPhiKernelLookup lookup = TPhiKernel::Lookup(name);
    if (!lookup.Variant) {
      std::printf("%s: not checked, %s\n", name.c_str(), lookup.Unavailable.c_str());
      if (!TPhiKernel::Kernels().Has(name)) ok = false;
      continue;
    }
    const TPhiKernel& kernel = *lookup.Variant;
    std::vector<TTally> tallies(threads);
    std::vector<std::thread> workers;
    for (uint32_t t = 0; t < threads; ++t)
      workers.emplace_back([&, t] { tallies[t] = CheckSlice(kernel, first, last, t, threads); });
    for (auto& w : workers) w.join();
    TTally all;
    for (const auto& t : tallies) {
      all.Outside += t.Outside;
      all.Worst = std::max(all.Worst, t.Worst);
    }
    std::printf(
        "%s: %llu values from 2^-45 to 32, %lld outside the bound, largest distance %.3f "
        "of the bound\n",
        name.c_str(), static_cast<unsigned long long>(last - first + 1),
        static_cast<long long>(all.Outside), all.Worst);
    ok = ok && all.Outside == 0;
  }
  return ok ? 0 : 1;
}
