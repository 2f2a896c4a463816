#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "NoisyBlocks.h"
#include "ldpc/TFastDecoder.h"

using namespace ldpctest;

namespace {

std::vector<const TPhiKernel*> Kernels() {
  std::vector<const TPhiKernel*> kernels;
  for (const char* name : TPhiKernel::kNames)
    if (const TPhiKernel* k = TPhiKernel::Find(name)) kernels.push_back(k);
  return kernels;
}

class FastDecoder : public ::testing::TestWithParam<const TPhiKernel*> {
 protected:
  static void SetUpTestSuite() { code = new TLDPCBlockDecoder; }
  static void TearDownTestSuite() { delete code; }
  static std::vector<int32_t> Plain(const std::vector<float>& llr, int32_t iterations) {
    std::vector<int32_t> out(kK);
    code->SetIterations(iterations);
    code->Decode(out.data(), llr.data());
    return out;
  }
  static TLDPCBlockDecoder* code;
};
TLDPCBlockDecoder* FastDecoder::code = nullptr;

// The plain decoder run for exactly n iterations gives the same bits as the fast decoder capped
// at n; where the fast decoder stopped early, more iterations change nothing.
TEST_P(FastDecoder, MatchesPlainDecoderOnNoisyBlocks) {
  struct Case {
    float ebN0;
    int32_t seed;
    int32_t iterations;
  };
  const Case cases[] = {{0.2f, 1, 4}, {0.7f, 2, 12}, {1.0f, 3, 50}, {1.6f, 4, 50}, {3.0f, 5, 50}};
  TFastDecoder fast(*code, *GetParam());
  for (const auto& c : cases) {
    const auto block = NoisyBlock(*code, c.ebN0, c.seed);
    std::vector<int32_t> out(kK);
    const int32_t run = fast.Decode(out.data(), block.Llr.data(), c.iterations);
    ASSERT_GE(run, 1);
    ASSERT_LE(run, c.iterations);
    EXPECT_EQ(out, Plain(block.Llr, run)) << c.ebN0 << " dB";
    if (run < c.iterations) {
      EXPECT_EQ(out, block.Info) << c.ebN0 << " dB converged";
      EXPECT_EQ(Plain(block.Llr, run + 1), out);
    }
  }
}

// Exact zeros, negative zeros and values past both thresholds exercise the zero and clamp rules.
TEST_P(FastDecoder, MatchesPlainDecoderOnSpecialValues) {
  TFastDecoder fast(*code, *GetParam());
  auto block = NoisyBlock(*code, 0.9f, 6);
  for (size_t i = 0; i < block.Llr.size(); i += 7) block.Llr[i] = (i % 3 == 0) ? 0.0f : -0.0f;
  for (size_t i = 3; i < block.Llr.size(); i += 101) block.Llr[i] *= 40.0f;
  for (size_t i = 5; i < block.Llr.size(); i += 211) block.Llr[i] = 1e-20f;
  for (int32_t iterations : {1, 3}) {
    std::vector<int32_t> out(kK);
    fast.Decode(out.data(), block.Llr.data(), iterations);
    EXPECT_EQ(out, Plain(block.Llr, iterations)) << iterations;
  }
  std::vector<int32_t> out(kK);
  EXPECT_EQ(fast.Decode(out.data(), std::vector<float>(kN, 0.0f).data(), 50), 1);
  EXPECT_EQ(out, std::vector<int32_t>(kK, 0));
}

TEST_P(FastDecoder, NoIterationReturnsPreviousHardDecisions) {
  TFastDecoder fast(*code, *GetParam());
  std::vector<int32_t> out(kK, 7);
  std::vector<int32_t> word(kN);
  code->Encode(std::vector<int32_t>(kK, 1).data(), word.data());
  const auto ones = StrongLlrs(word, 4.0f);
  EXPECT_EQ(fast.Decode(out.data(), ones.data(), 0), 0);
  EXPECT_EQ(out, std::vector<int32_t>(kK, 0));
  EXPECT_EQ(fast.Decode(out.data(), ones.data(), 1), 1);
  EXPECT_EQ(out, std::vector<int32_t>(kK, 1));
  fast.Decode(out.data(), std::vector<float>(kN, 4.0f).data(), -1);
  EXPECT_EQ(out, std::vector<int32_t>(kK, 1));
}

INSTANTIATE_TEST_SUITE_P(Kernels, FastDecoder, ::testing::ValuesIn(Kernels()),
                         [](const auto& info) { return std::string(info.param->Name); });

class PhiKernel : public ::testing::TestWithParam<const TPhiKernel*> {};

std::vector<float> KernelInputs() {
  std::vector<float> x = {0.0f,    -0.0f,      0x1p-46f, 0x1p-45f, -0x1p-45f,  0x1.000002p-45f,
                          1e-10f,  1e-3f,      0.5f,     1.0f,     -1.0f,      std::log(3.0f),
                          10.0f,   31.999998f, 32.0f,    -32.0f,   32.000004f, 33.0f,
                          1000.0f, INFINITY};
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> exponent(-50.0f, 6.0f);
  for (int i = 0; i < 200000; ++i) {
    const float v = std::exp2(exponent(gen));
    x.push_back(i % 2 ? v : -v);
  }
  return x;
}

// The bound covers the distance to the C library's Phi, and every rounded value is the C library's.
TEST_P(PhiKernel, BoundHoldsAndRoundingMatchesCLibrary) {
  const auto x = KernelInputs();
  const int32_t n = static_cast<int32_t>(x.size());
  std::vector<double> phi(n), bound(n);
  std::vector<float> rounded(n);
  GetParam()->PhiWithBound(x.data(), phi.data(), bound.data(), n);
  GetParam()->PhiRounded(x.data(), rounded.data(), n);
  int64_t inexact = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double exact = TLDPCBlockDecoder::Phi(x[i]);
    ASSERT_LE(std::fabs(phi[i] - exact), bound[i]) << "x = " << x[i];
    ASSERT_EQ(rounded[i], static_cast<float>(exact)) << "x = " << x[i];
    inexact += phi[i] != exact;
  }
  if (std::string(GetParam()->Name) == "scalar") {
    EXPECT_EQ(inexact, 0);
  }
}

TEST_P(PhiKernel, NotANumberStaysNotANumber) {
  const float x[9] = {NAN, 1, 2, 3, 4, 5, 6, 7, NAN};
  double phi[9], bound[9];
  float rounded[9];
  GetParam()->PhiWithBound(x, phi, bound, 9);
  GetParam()->PhiRounded(x, rounded, 9);
  EXPECT_TRUE(std::isnan(phi[0]) && std::isnan(phi[8]));
  EXPECT_TRUE(std::isnan(rounded[0]) && std::isnan(rounded[8]));
}

INSTANTIATE_TEST_SUITE_P(Kernels, PhiKernel, ::testing::ValuesIn(Kernels()),
                         [](const auto& info) { return std::string(info.param->Name); });

}  // namespace
