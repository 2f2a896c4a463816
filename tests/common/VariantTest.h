#pragma once

#include <gtest/gtest.h>

#include <string>

#include "RequiredVariants.h"

namespace requiredvariants {

// A fixture run once for every variant name of a registry (instantiate with VariantNames and
// VariantName): the test runs the variant where this build and processor have it; elsewhere it is
// skipped with the reason, or fails where the requirement variable names the variant. An unknown
// name in that variable fails every test of the fixture.
template <class TVariant>
class TVariantTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    using TThisRequirement = TRequirement<TVariant>;
    const TJudgement<TVariant> judgement =
        Judge(TThisRequirement::Registry(), TThisRequirement::kVariable, RequiredNames<TVariant>(),
              GetParam());
    TestedVariant = judgement.Variant;
    if (judgement.Verdict == TVerdict::Fail) FAIL() << judgement.Message;
    if (judgement.Verdict == TVerdict::Skip) GTEST_SKIP() << judgement.Message;
  }

  const TVariant& Variant() const { return *TestedVariant; }

 private:
  const TVariant* TestedVariant = nullptr;
};

// Every name of the registry, fastest first.
template <class TVariant>
auto VariantNames() {
  return testing::ValuesIn(TRequirement<TVariant>::Registry().Names());
}

inline std::string VariantName(const testing::TestParamInfo<const char*>& info) {
  return info.param;
}

}  // namespace requiredvariants
