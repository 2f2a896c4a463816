#pragma once

// The variants that must run here, read by the tests and by ldpcsim_phi_bound (never by ldpcsim)
// from a comma-separated list of names: LDPCSIM_REQUIRE_KERNELS for the Phi kernels,
// LDPCSIM_REQUIRE_GAUSS for the block noise variants. A listed variant that this build or
// processor lacks fails its tests instead of being skipped, and an unknown name in a list fails
// every test of that registry's variants.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "phi/TPhiKernel.h"
#include "random/GaussDeviates.h"
#include "simd/TVariantRegistry.h"

namespace requiredvariants {

// The variable that lists the required variants of a type, and the registry of that type.
template <class TVariant>
struct TRequirement;

template <>
struct TRequirement<TPhiKernel> {
  static constexpr const char* kVariable = "LDPCSIM_REQUIRE_KERNELS";
  static const TVariantRegistry<TPhiKernel>& Registry() { return TPhiKernel::Kernels(); }
};

template <>
struct TRequirement<TGaussDeviatesKernel> {
  static constexpr const char* kVariable = "LDPCSIM_REQUIRE_GAUSS";
  static const TVariantRegistry<TGaussDeviatesKernel>& Registry() {
    return GaussDeviatesVariants();
  }
};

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

// The names the requirement variable lists; none where it is not set.
template <class TVariant>
std::vector<std::string> RequiredNames() {
  const char* list = std::getenv(TRequirement<TVariant>::kVariable);
  return SplitNames(list ? list : "");
}

// What the test of one variant does, and the message it gives where it does not run.
enum class TVerdict { Run, Fail, Skip };
template <class TVariant>
struct TJudgement {
  TVerdict Verdict;
  const TVariant* Variant;  // where Verdict is Run
  std::string Message;
};

// The test of the variant `name` runs it where the registry has it; else it fails where
// `variable` lists it as `required` and skips otherwise. It fails, whatever the variant, where the
// list names a variant the registry does not know.
template <class TVariant>
TJudgement<TVariant> Judge(const TVariantRegistry<TVariant>& registry, std::string_view variable,
                           const std::vector<std::string>& required, std::string_view name) {
  for (const std::string& listed : required)
    if (!registry.Has(listed))
      return {
          TVerdict::Fail, nullptr,
          std::string(variable) + " names " + listed + ": " + registry.Lookup(listed).Unavailable};
  const TVariantLookup<TVariant> lookup = registry.Lookup(name);
  if (lookup.Variant) return {TVerdict::Run, lookup.Variant, ""};
  if (std::ranges::find(required, name) != required.end())
    return {
        TVerdict::Fail, nullptr,
        std::string(name) + " is required by " + std::string(variable) + ": " + lookup.Unavailable};
  return {TVerdict::Skip, nullptr, std::string(name) + ": " + lookup.Unavailable};
}

}  // namespace requiredvariants
