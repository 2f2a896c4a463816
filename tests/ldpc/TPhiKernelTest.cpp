#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "RequiredKernels.h"
#include "code/TLDPCBlockDecoder.h"
#include "phi/TPhiKernel.h"

namespace {

// Every name gives its kernel, under that name, or the reason it is missing.
TEST(PhiKernelLookup, EveryNameGivesItsKernelOrWhyNot) {
  for (const char* name : TPhiKernel::kNames) {
    const TPhiKernelLookup lookup = TPhiKernel::Lookup(name);
    EXPECT_EQ(TPhiKernel::Find(name), lookup.Kernel) << name;
    if (lookup.Kernel) {
      EXPECT_STREQ(lookup.Kernel->Name, name);
      EXPECT_EQ(lookup.Unavailable, "") << name;
    } else {
      EXPECT_NE(lookup.Unavailable, "") << name;
      EXPECT_EQ(lookup.Unavailable.find("unknown"), std::string::npos) << name;
    }
  }
  EXPECT_EQ(TPhiKernel::Find("scalar"), &TPhiKernel::Scalar());
}

TEST(PhiKernelLookup, UnknownNameGivesNoKernelAndTheKnownNames) {
  for (const char* name : {"", "avx", "AVX2", "avx512_exact ", "scalar,avx2"}) {
    const TPhiKernelLookup lookup = TPhiKernel::Lookup(name);
    EXPECT_EQ(lookup.Kernel, nullptr) << '"' << name << '"';
    EXPECT_NE(lookup.Unavailable.find("unknown kernel"), std::string::npos) << lookup.Unavailable;
    for (const char* known : TPhiKernel::kNames)
      EXPECT_NE(lookup.Unavailable.find(known), std::string::npos) << lookup.Unavailable;
  }
}

// Best() takes the first available kernel in the order exact AVX-512, SLEEF's AVX-512, exact
// AVX2, SLEEF's AVX2, scalar, whatever the processor and the start-up check leave usable.
TEST(PhiKernelChoice, FastestUsableKernelFirst) {
  struct Case {
    std::set<std::string_view> usable;
    const char* chosen;
  };
  const Case cases[] = {
      {{"avx512_exact", "avx512_sleef", "avx2_exact", "avx2_sleef", "scalar"}, "avx512_exact"},
      // Exact AVX-512 fails its check: SLEEF's AVX-512 before exact AVX2.
      {{"avx512_sleef", "avx2_exact", "avx2_sleef", "scalar"}, "avx512_sleef"},
      // No SLEEF in the build.
      {{"avx512_exact", "avx2_exact", "scalar"}, "avx512_exact"},
      {{"avx2_exact", "scalar"}, "avx2_exact"},
      // AVX2 only: the exact kernel before SLEEF's, SLEEF's where the exact one fails its check.
      {{"avx2_exact", "avx2_sleef", "scalar"}, "avx2_exact"},
      {{"avx2_sleef", "scalar"}, "avx2_sleef"},
      {{"scalar"}, "scalar"},
      {{}, "scalar"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(
        TPhiKernel::Fastest([&](std::string_view name) { return c.usable.contains(name); }),
        c.chosen);
}

TEST(PhiKernelChoice, BestIsAvailableAndNoKernelBeforeItIs) {
  const TPhiKernel& best = TPhiKernel::Best();
  EXPECT_EQ(TPhiKernel::Find(best.Name), &best);
  for (const char* name : TPhiKernel::kNames) {
    if (name == std::string_view(best.Name)) break;
    EXPECT_EQ(TPhiKernel::Find(name), nullptr) << name << " is faster than " << best.Name;
  }
}

// The start-up check covers the whole range where Phi goes through exp and log, and both
// thresholds: values below 2^-45, above 32, and 32 itself.
TEST(PhiKernelLibraryCheck, ValuesSpanBothThresholds) {
  const std::vector<float> x = TPhiKernel::LibraryCheckValues();
  ASSERT_GT(x.size(), 50000u);
  EXPECT_LT(*std::min_element(x.begin(), x.end()), 0x1p-45f);
  EXPECT_GT(*std::max_element(x.begin(), x.end()), 32.0f);
  EXPECT_NE(std::find(x.begin(), x.end(), 32.0f), x.end());
}

// A kernel that is the scalar Phi except one ulp off at one value.
float gWrongAt;
void PhiOneUlpOff(const float* x, double* phi, double* bound, int32_t n) {
  TPhiKernel::Scalar().PhiWithBound(x, phi, bound, n);
  for (int32_t i = 0; i < n; ++i)
    if (x[i] == gWrongAt) phi[i] = std::nextafter(phi[i], 0.0);
}
const TPhiKernel kOneUlpOff{"one_ulp_off", PhiOneUlpOff, nullptr};

// The check rejects a kernel wrong in a single value, wherever in the checked values it lies,
// and names that value; it accepts the scalar kernel.
TEST(PhiKernelLibraryCheck, RejectsAKernelOneUlpOffAtOneValue) {
  const std::vector<float> x = TPhiKernel::LibraryCheckValues();
  for (size_t wrong : {size_t{0}, size_t{1}, x.size() / 2, x.size() - 2, x.size() - 1}) {
    gWrongAt = x[wrong];
    const std::optional<float> found = TPhiKernel::FirstDifferenceFromLibrary(kOneUlpOff);
    ASSERT_TRUE(found.has_value()) << "x = " << x[wrong];
    EXPECT_EQ(*found, x[wrong]);
  }
  EXPECT_EQ(TPhiKernel::FirstDifferenceFromLibrary(TPhiKernel::Scalar()), std::nullopt);
}

TEST(RequiredKernels, SplitsAtCommasAndDropsEmptyItems) {
  using kernelrequirement::SplitNames;
  using TNames = std::vector<std::string>;
  EXPECT_EQ(SplitNames(""), TNames{});
  EXPECT_EQ(SplitNames("avx2"), TNames{"avx2"});
  EXPECT_EQ(SplitNames("scalar,avx512_exact,avx2"), (TNames{"scalar", "avx512_exact", "avx2"}));
  EXPECT_EQ(SplitNames(",avx2,,scalar,"), (TNames{"avx2", "scalar"}));
  EXPECT_EQ(SplitNames("avx2, scalar"), (TNames{"avx2", " scalar"}));
}

}  // namespace
