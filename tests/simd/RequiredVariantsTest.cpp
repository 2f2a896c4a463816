#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RequiredVariants.h"

namespace {

using requiredvariants::Judge;
using requiredvariants::TVerdict;

TEST(RequiredVariants, SplitsAtCommasAndDropsEmptyItems) {
  using requiredvariants::SplitNames;
  using TNames = std::vector<std::string>;
  EXPECT_EQ(SplitNames(""), TNames{});
  EXPECT_EQ(SplitNames("avx2"), TNames{"avx2"});
  EXPECT_EQ(SplitNames("scalar,avx512_exact,avx2"), (TNames{"scalar", "avx512_exact", "avx2"}));
  EXPECT_EQ(SplitNames(",avx2,,scalar,"), (TNames{"avx2", "scalar"}));
  EXPECT_EQ(SplitNames("avx2, scalar"), (TNames{"avx2", " scalar"}));
}

struct TWidget {};
const TWidget kFast{}, kReference{};
constexpr TInstructionSet kLacked{"FAKE-LACKED", [] { return false; }};

// What a variant's test does for each requirement: a variant that runs is tested whether required
// or not; one that cannot run fails where required and is skipped otherwise; an unknown name in
// the requirement fails every test.
TEST(RequiredVariants, TestRunsFailsOrSkips) {
  using TRegistry = TVariantRegistry<TWidget>;
  const TRegistry registry(
      "widget", {{"fast", TRegistry::TBuild(kFast, &kLacked)}, {"reference", kReference}});
  struct TCase {
    std::vector<std::string> Required;
    const char* Name;
    TVerdict Verdict;
    std::string Message;
  };
  const TCase cases[] = {
      {{}, "reference", TVerdict::Run, ""},
      {{"reference"}, "reference", TVerdict::Run, ""},
      {{"fast"}, "reference", TVerdict::Run, ""},
      {{}, "fast", TVerdict::Skip, "fast: processor lacks FAKE-LACKED"},
      {{"reference"}, "fast", TVerdict::Skip, "fast: processor lacks FAKE-LACKED"},
      {{"reference", "fast"},
       "fast",
       TVerdict::Fail,
       "fast is required by REQUIRE_WIDGETS: processor lacks FAKE-LACKED"},
      {{"reference", "slow"},
       "reference",
       TVerdict::Fail,
       "REQUIRE_WIDGETS names slow: unknown widget (the widgets are fast reference)"},
  };
  for (const TCase& c : cases) {
    const auto judgement = Judge(registry, "REQUIRE_WIDGETS", c.Required, c.Name);
    const std::string what = std::string(c.Name) + " with " + std::to_string(c.Required.size()) +
                             " required: " + judgement.Message;
    EXPECT_EQ(judgement.Verdict, c.Verdict) << what;
    EXPECT_EQ(judgement.Message, c.Message) << what;
    EXPECT_EQ(judgement.Variant, c.Verdict == TVerdict::Run ? &kReference : nullptr) << what;
  }
}

}  // namespace
