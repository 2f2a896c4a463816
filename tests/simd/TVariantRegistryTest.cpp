#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "simd/TVariantRegistry.h"

namespace {

// Variants of a made-up function; each check counts its runs per variant.
struct TWidget {
  int Id;
};
constexpr int kWidgets = 6;
const TWidget kWidget[kWidgets] = {{0}, {1}, {2}, {3}, {4}, {5}};
std::atomic<int> gChecks[kWidgets];

std::string Differs(const TWidget& widget) {
  ++gChecks[widget.Id];
  return "differs from the reference at 3";
}
std::string Matches(const TWidget& widget) {
  ++gChecks[widget.Id];
  return "";
}
// A check slow enough that the first look-ups of several threads overlap.
std::string MatchesSlowly(const TWidget& widget) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return Matches(widget);
}

constexpr TInstructionSet kLacked{"FAKE-LACKED", [] { return false; }};
constexpr TInstructionSet kPresent{"FAKE-PRESENT", [] { return true; }};

using TRegistry = TVariantRegistry<TWidget>;
using TBuild = TRegistry::TBuild;

class VariantRegistry : public testing::Test {
 protected:
  void SetUp() override {
    for (std::atomic<int>& checks : gChecks) checks = 0;
  }
};

// Every reason a variant cannot run, each checked before the next: a variant not built, one
// whose instructions the processor lacks (its check not run: it could not run either), one that
// fails its check; and the variants that run.
TEST_F(VariantRegistry, LookupGivesTheVariantOrWhyItCannotRun) {
  const TRegistry registry("widget", {{"unbuilt", TBuild("not built (no FAKE library)"), Differs},
                                      {"lacked", TBuild(kWidget[1], &kLacked), Matches},
                                      {"failing", TBuild(kWidget[2], &kPresent), Differs},
                                      {"passing", TBuild(kWidget[3], &kPresent), Matches},
                                      {"unchecked", kWidget[4]},
                                      {"reference", kWidget[5]}});
  struct TCase {
    const char* Name;
    const TWidget* Variant;
    std::string Unavailable;
  };
  const TCase cases[] = {
      {"unbuilt", nullptr, "not built (no FAKE library)"},
      {"lacked", nullptr, "processor lacks FAKE-LACKED"},
      {"failing", nullptr, "differs from the reference at 3"},
      {"passing", &kWidget[3], ""},
      {"unchecked", &kWidget[4], ""},
      {"reference", &kWidget[5], ""},
      {"Reference", nullptr,
       "unknown widget (the widgets are unbuilt lacked failing passing unchecked reference)"},
      {"", nullptr,
       "unknown widget (the widgets are unbuilt lacked failing passing unchecked reference)"},
  };
  for (const TCase& c : cases) {
    const TVariantLookup<TWidget> lookup = registry.Lookup(c.Name);
    EXPECT_EQ(lookup.Variant, c.Variant) << c.Name;
    EXPECT_EQ(lookup.Unavailable, c.Unavailable) << c.Name;
    EXPECT_EQ(registry.Has(c.Name), c.Unavailable.find("unknown") == std::string::npos) << c.Name;
  }
  EXPECT_EQ(gChecks[1], 0) << "checked a variant that the processor cannot run";
  const std::vector<const char*> names = registry.Names();
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
            (std::vector<std::string>{"unbuilt", "lacked", "failing", "passing", "unchecked",
                                      "reference"}));
}

// Best() is the first variant that runs, whatever comes before it or after it.
TEST_F(VariantRegistry, BestIsTheFirstThatRuns) {
  struct TCase {
    const char* What;
    std::vector<TRegistry::TEntry> Entries;
    int Best;
  };
  const TCase cases[] = {
      {"the fastest runs",
       {{"a", TBuild(kWidget[0], &kPresent), Matches}, {"b", kWidget[1]}, {"ref", kWidget[5]}},
       0},
      {"past one not built, one the processor lacks and one that fails its check",
       {{"a", TBuild("not built"), nullptr},
        {"b", TBuild(kWidget[1], &kLacked), Matches},
        {"c", TBuild(kWidget[2], &kPresent), Differs},
        {"d", TBuild(kWidget[3], &kPresent), Matches},
        {"ref", kWidget[5]}},
       3},
      {"none but the reference",
       {{"a", TBuild(kWidget[0], &kLacked), nullptr},
        {"b", kWidget[1], Differs},
        {"ref", kWidget[5]}},
       5},
      {"the reference alone", {{"ref", kWidget[5]}}, 5},
  };
  for (const TCase& c : cases) {
    const TRegistry registry("widget", c.Entries);
    EXPECT_EQ(&registry.Best(), &kWidget[c.Best]) << c.What;
  }
}

// A variant's check runs at its first look-up, once, and not before: building the registry
// checks nothing, and Best() checks no variant after the one it takes.
TEST_F(VariantRegistry, EachCheckRunsOnceAtFirstUse) {
  const TRegistry registry("widget", {{"failing", kWidget[0], Differs},
                                      {"passing", kWidget[1], Matches},
                                      {"later", kWidget[2], Matches},
                                      {"reference", kWidget[5]}});
  EXPECT_EQ(gChecks[0] + gChecks[1] + gChecks[2], 0);
  registry.Lookup("failing");
  registry.Lookup("failing");
  EXPECT_EQ(gChecks[0], 1);
  EXPECT_EQ(&registry.Best(), &kWidget[1]);
  EXPECT_EQ(&registry.Best(), &kWidget[1]);
  registry.Lookup("passing");
  EXPECT_EQ(gChecks[0], 1);
  EXPECT_EQ(gChecks[1], 1);
  EXPECT_EQ(gChecks[2], 0);
}

TEST_F(VariantRegistry, ThreadsLookingUpAtOnceRunTheCheckOnce) {
  const TRegistry registry("widget",
                           {{"checked", kWidget[0], MatchesSlowly}, {"reference", kWidget[5]}});
  constexpr int kThreads = 4;
  std::vector<const TWidget*> found(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] { found[t] = registry.Lookup("checked").Variant; });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(gChecks[0], 1);
  EXPECT_EQ(found, std::vector<const TWidget*>(kThreads, &kWidget[0]));
}

// The last variant is the one Best() falls back on: it must run everywhere without a check.
TEST_F(VariantRegistry, RefusesAListThatDoesNotEndWithTheReference) {
  const std::vector<TRegistry::TEntry> lists[] = {
      {},
      {{"a", kWidget[0]}, {"ref", TBuild("not built")}},
      {{"a", kWidget[0]}, {"ref", TBuild(kWidget[5], &kPresent)}},
      {{"a", kWidget[0]}, {"ref", kWidget[5], Matches}},
  };
  for (const auto& entries : lists)
    EXPECT_THROW(TRegistry("widget", entries), std::invalid_argument) << entries.size();
}

}  // namespace
