#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "code/TLDPCBlockDecoder.h"
#include "phi/TPhiKernel.h"

namespace {

// Every name gives its kernel, under that name, or the reason it is missing.
TEST(PhiKernelLookup, EveryNameGivesItsKernelOrWhyNot) {
  for (const char* name : TPhiKernel::Kernels().Names()) {
    const TPhiKernelLookup lookup = TPhiKernel::Lookup(name);
    if (lookup.Variant) {
      EXPECT_STREQ(lookup.Variant->Name, name);
      EXPECT_EQ(lookup.Unavailable, "") << name;
    } else {
      EXPECT_NE(lookup.Unavailable, "") << name;
      EXPECT_EQ(lookup.Unavailable.find("unknown"), std::string::npos) << name;
    }
  }
  EXPECT_EQ(TPhiKernel::Lookup("scalar").Variant, &TPhiKernel::Scalar());
}

TEST(PhiKernelLookup, UnknownNameGivesNoKernelAndTheKnownNames) {
  for (const char* name : {"", "avx", "AVX2", "avx512_exact ", "scalar,avx2"}) {
    const TPhiKernelLookup lookup = TPhiKernel::Lookup(name);
    EXPECT_EQ(lookup.Variant, nullptr) << '"' << name << '"';
    EXPECT_NE(lookup.Unavailable.find("unknown kernel"), std::string::npos) << lookup.Unavailable;
    for (const char* known : TPhiKernel::Kernels().Names())
      EXPECT_NE(lookup.Unavailable.find(known), std::string::npos) << lookup.Unavailable;
  }
}

// The order of choice: exact AVX-512, SLEEF's AVX-512 (before exact AVX2, where the exact
// AVX-512 kernel fails its check), exact AVX2, SLEEF's AVX2, scalar.
TEST(PhiKernelChoice, KernelsListedFastestFirst) {
  const std::vector<std::string_view> expected = {"avx512_exact", "avx512_sleef", "avx2_exact",
                                                  "avx2_sleef", "scalar"};
  const std::vector<const char*> names = TPhiKernel::Kernels().Names();
  EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()), expected);
}

TEST(PhiKernelChoice, BestIsAvailableAndNoKernelBeforeItIs) {
  const TPhiKernel& best = TPhiKernel::Best();
  EXPECT_EQ(TPhiKernel::Lookup(best.Name).Variant, &best);
  for (const char* name : TPhiKernel::Kernels().Names()) {
    if (name == std::string_view(best.Name)) break;
    EXPECT_EQ(TPhiKernel::Lookup(name).Variant, nullptr) << name << " is faster than " << best.Name;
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
// The scalar Phi under another name, checked as an exact kernel is.
const TPhiKernel kScalarCopy{"scalar_copy", TPhiKernel::Scalar().PhiWithBound, nullptr};

// A registry of the kernel, checked against the C library, before the scalar kernel.
TVariantRegistry<TPhiKernel> CheckedBeforeScalar(const TPhiKernel& kernel) {
  return {
      "kernel",
      {{kernel.Name, kernel, TPhiKernel::MismatchWithLibrary}, {"scalar", TPhiKernel::Scalar()}}};
}

// The check refuses a kernel wrong in a single value, wherever in the checked values it lies,
// naming that value, and the choice passes over it; it accepts a kernel that is right.
TEST(PhiKernelLibraryCheck, RefusesAKernelOneUlpOffAtOneValue) {
  const std::vector<float> x = TPhiKernel::LibraryCheckValues();
  for (size_t wrong : {size_t{0}, size_t{1}, x.size() / 2, x.size() - 2, x.size() - 1}) {
    gWrongAt = x[wrong];
    const TVariantRegistry<TPhiKernel> kernels = CheckedBeforeScalar(kOneUlpOff);
    const TPhiKernelLookup lookup = kernels.Lookup(kOneUlpOff.Name);
    EXPECT_EQ(lookup.Variant, nullptr) << "x = " << x[wrong];
    char value[40];
    std::snprintf(value, sizeof value, "x = %a ", static_cast<double>(x[wrong]));
    EXPECT_NE(lookup.Unavailable.find(value), std::string::npos)
        << lookup.Unavailable << " does not name " << value;
    EXPECT_EQ(&kernels.Best(), &TPhiKernel::Scalar()) << "x = " << x[wrong];
  }
  const TVariantRegistry<TPhiKernel> kernels = CheckedBeforeScalar(kScalarCopy);
  EXPECT_EQ(kernels.Lookup(kScalarCopy.Name).Variant, &kScalarCopy);
  EXPECT_EQ(&kernels.Best(), &kScalarCopy);
}

}  // namespace
