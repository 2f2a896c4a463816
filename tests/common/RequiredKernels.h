#pragma once

// LDPCSIM_REQUIRE_KERNELS, read by the tests and by ldpcsim_phi_bound (never by ldpcsim): a
// comma-separated list of Phi kernel names (TPhiKernel::kNames). A listed kernel that this build
// or processor lacks fails the kernel's tests and the Phi check instead of being skipped, and so
// does an unknown name in the list.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "phi/TPhiKernel.h"

namespace kernelrequirement {

constexpr const char* kVariable = "LDPCSIM_REQUIRE_KERNELS";

// The names of a comma-separated list, empty items left out.
inline std::vector<std::string> SplitNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const size_t comma = std::min(list.find(','), list.size());
    if (comma > 0) names.emplace_back(list.substr(0, comma));
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return names;
}

// The kernels LDPCSIM_REQUIRE_KERNELS names; none where it is not set.
inline std::vector<std::string> RequiredKernels() {
  const char* list = std::getenv(kVariable);
  return SplitNames(list ? list : "");
}

// Whether `name` is one of TPhiKernel::kNames, available here or not.
inline bool IsKernelName(std::string_view name) {
  return std::ranges::find(TPhiKernel::kNames, name) != std::end(TPhiKernel::kNames);
}

}  // namespace kernelrequirement
