#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "simd/TInstructionSet.h"

// A variant looked up by name: the variant, or why this build or processor cannot run it.
template <class TVariant>
struct TVariantLookup {
  const TVariant* Variant = nullptr;
  std::string Unavailable;  // empty where Variant is set
};

// Several variants of one function that all give the values of a reference, bit for bit, listed
// fastest first and chosen by name or as the fastest that runs here. A variant runs where this
// build has it, the processor has its instructions, and it passes its check against the
// reference; each check runs once, at the variant's first look-up, whatever the threads. The last
// variant is the reference itself, which runs everywhere.
template <class TVariant>
class TVariantRegistry {
 public:
  // A variant as this build has it, with the instructions it needs; or why this build lacks it.
  struct TBuild {
    constexpr TBuild(const TVariant& variant, const TInstructionSet* instructions = nullptr)
        : Variant(&variant), Instructions(instructions) {}
    constexpr explicit TBuild(const char* missing) : Missing(missing) {}

    const TVariant* Variant = nullptr;
    const TInstructionSet* Instructions = nullptr;  // null where every processor runs it
    const char* Missing = nullptr;                  // where Variant is null
  };
  // Why the variant cannot stand in for the reference here (the first value at which it differs);
  // empty where it can.
  using TCheck = std::string (*)(const TVariant& variant);
  struct TEntry {
    const char* Name;
    TBuild Build;
    TCheck Check = nullptr;  // null where the variant needs none
  };

  // `kind` is what a variant is called in the reason for an unknown name ("kernel").
  TVariantRegistry(const char* kind, std::vector<TEntry> entries);

  // Every name, fastest first, whether this build and processor run it or not.
  std::vector<const char*> Names() const;
  bool Has(std::string_view name) const;
  // The variant of that name if it runs here, else why not: an unknown name, a variant that this
  // build lacks or that needs instructions this processor lacks, or where it fails its check.
  TVariantLookup<TVariant> Lookup(std::string_view name) const;
  // The first variant that runs here.
  const TVariant& Best() const;

 private:
  struct TCheckResult {
    std::once_flag Once;
    std::string Mismatch;
  };

  TVariantLookup<TVariant> Usable(size_t index) const;

  std::string Kind;
  std::vector<TEntry> Entries;
  std::unique_ptr<TCheckResult[]> Checks;  // one per entry, filled at its first look-up
  mutable std::once_flag BestOnce;
  mutable const TVariant* BestVariant = nullptr;
};

template <class TVariant>
TVariantRegistry<TVariant>::TVariantRegistry(const char* kind, std::vector<TEntry> entries)
    : Kind(kind),
      Entries(std::move(entries)),
      Checks(std::make_unique<TCheckResult[]>(Entries.size())) {
  if (Entries.empty() || !Entries.back().Build.Variant || Entries.back().Build.Instructions ||
      Entries.back().Check)
    throw std::invalid_argument("the last " + Kind +
                                " must be the reference, built and run everywhere unchecked");
}

template <class TVariant>
std::vector<const char*> TVariantRegistry<TVariant>::Names() const {
  std::vector<const char*> names;
  for (const TEntry& entry : Entries) names.push_back(entry.Name);
  return names;
}

template <class TVariant>
bool TVariantRegistry<TVariant>::Has(std::string_view name) const {
  for (const TEntry& entry : Entries)
    if (name == entry.Name) return true;
  return false;
}

template <class TVariant>
TVariantLookup<TVariant> TVariantRegistry<TVariant>::Lookup(std::string_view name) const {
  for (size_t i = 0; i < Entries.size(); ++i)
    if (name == Entries[i].Name) return Usable(i);
  std::string reason = "unknown " + Kind + " (the " + Kind + "s are";
  for (const TEntry& entry : Entries) reason += std::string(" ") + entry.Name;
  return {nullptr, reason + ")"};
}

template <class TVariant>
const TVariant& TVariantRegistry<TVariant>::Best() const {
  std::call_once(BestOnce, [this] {
    for (size_t i = 0; i < Entries.size() && !BestVariant; ++i) BestVariant = Usable(i).Variant;
  });
  return *BestVariant;
}

template <class TVariant>
TVariantLookup<TVariant> TVariantRegistry<TVariant>::Usable(size_t index) const {
  const TEntry& entry = Entries[index];
  const TBuild& build = entry.Build;
  if (!build.Variant) return {nullptr, build.Missing};
  if (build.Instructions && !build.Instructions->ProcessorRuns())
    return {nullptr, build.Instructions->Missing()};
  if (entry.Check) {
    TCheckResult& check = Checks[index];
    std::call_once(check.Once, [&] { check.Mismatch = entry.Check(*build.Variant); });
    if (!check.Mismatch.empty()) return {nullptr, check.Mismatch};
  }
  return {build.Variant, ""};
}
