#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "RequiredKernels.h"
#include "phi/TPhiKernel.h"

namespace kerneltest {

// A fixture run once for every kernel name (instantiate with KernelNames() and KernelName). A
// kernel that this build or processor lacks skips the test with the reason, or fails it where
// LDPCSIM_REQUIRE_KERNELS names it; an unknown name in that list fails every kernel test.
class TKernelTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const auto required = kernelrequirement::RequiredKernels();
    for (const std::string& name : required)
      ASSERT_TRUE(kernelrequirement::IsKernelName(name))
          << kernelrequirement::kVariable << " names " << name << ": "
          << TPhiKernel::Lookup(name).Unavailable;
    const TPhiKernelLookup lookup = TPhiKernel::Lookup(GetParam());
    PhiKernel = lookup.Kernel;
    if (PhiKernel) return;
    if (std::ranges::find(required, GetParam()) != required.end())
      FAIL() << GetParam() << " is required by " << kernelrequirement::kVariable << ": "
             << lookup.Unavailable;
    GTEST_SKIP() << GetParam() << ": " << lookup.Unavailable;
  }

  const TPhiKernel& Kernel() const { return *PhiKernel; }

 private:
  const TPhiKernel* PhiKernel = nullptr;
};

inline auto KernelNames() {
  return testing::ValuesIn(TPhiKernel::kNames);
}

inline std::string KernelName(const testing::TestParamInfo<const char*>& info) {
  return info.param;
}

}  // namespace kerneltest
