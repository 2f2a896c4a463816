#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "NoisyBlocks.h"
#include "VariantTest.h"
#include "fastdecoder/CheckGroupDecoders.h"
#include "fastdecoder/TFastDecoder.h"
#include "fastdecoder/TFastDecoderPlan.h"

using namespace ldpctest;

namespace {

using requiredvariants::TVariantTest;
using requiredvariants::VariantName;
using requiredvariants::VariantNames;

struct TNoisyCase {
  float ebN0;
  int32_t seed;
  int32_t iterations;
};
const TNoisyCase kNoisyCases[] = {
    {0.2f, 1, 4}, {0.7f, 2, 12}, {1.0f, 3, 50}, {1.6f, 4, 50}, {3.0f, 5, 50}};

// A noisy block with exact zeros, negative zeros and values past both thresholds, for the zero
// and clamp rules.
TNoisyBlock SpecialValuesBlock(const TLDPCBlockDecoder& code) {
  auto block = NoisyBlock(code, 0.9f, 6);
  for (size_t i = 0; i < block.Llr.size(); i += 7) block.Llr[i] = (i % 3 == 0) ? 0.0f : -0.0f;
  for (size_t i = 3; i < block.Llr.size(); i += 101) block.Llr[i] *= 40.0f;
  for (size_t i = 5; i < block.Llr.size(); i += 211) block.Llr[i] = 1e-20f;
  return block;
}

// The suite's blocks (kNoisyCases in order, then the special values) and their plain decodes,
// each decoded once for the suite and compared with every kernel.
class FastDecoder : public TVariantTest<TPhiKernel> {
 protected:
  static constexpr size_t kSpecialValues = std::size(kNoisyCases);

  static void SetUpTestSuite() {
    code = std::make_unique<TLDPCBlockDecoder>();
    for (const auto& c : kNoisyCases) blocks.push_back(NoisyBlock(*code, c.ebN0, c.seed));
    blocks.push_back(SpecialValuesBlock(*code));
  }
  static void TearDownTestSuite() {
    plainDecodes.clear();
    blocks.clear();
    code.reset();
  }
  // The plain decoder's bits for blocks[block] after at most `iterations` iterations.
  static const std::vector<int32_t>& Plain(size_t block, int32_t iterations) {
    auto [entry, added] = plainDecodes.try_emplace({block, iterations});
    if (added) {
      entry->second.resize(kK);
      code->SetIterations(iterations);
      code->Decode(entry->second.data(), blocks[block].Llr.data());
    }
    return entry->second;
  }
  static std::unique_ptr<TLDPCBlockDecoder> code;
  static std::vector<TNoisyBlock> blocks;
  static std::map<std::pair<size_t, int32_t>, std::vector<int32_t>> plainDecodes;
};
std::unique_ptr<TLDPCBlockDecoder> FastDecoder::code;
std::vector<TNoisyBlock> FastDecoder::blocks;
std::map<std::pair<size_t, int32_t>, std::vector<int32_t>> FastDecoder::plainDecodes;

// The plain decoder run for exactly n iterations gives the same bits as the fast decoder capped
// at n; where the fast decoder stopped early, more iterations change nothing.
TEST_P(FastDecoder, MatchesPlainDecoderOnNoisyBlocks) {
  TFastDecoder fast(std::make_shared<const TFastDecoderPlan>(*code, Variant()));
  for (size_t b = 0; b < std::size(kNoisyCases); ++b) {
    const TNoisyCase& c = kNoisyCases[b];
    std::vector<int32_t> out(kK);
    const int32_t run = fast.Decode(out.data(), blocks[b].Llr.data(), c.iterations);
    ASSERT_GE(run, 1);
    ASSERT_LE(run, c.iterations);
    EXPECT_EQ(out, Plain(b, run)) << c.ebN0 << " dB";
    if (run < c.iterations) {
      EXPECT_EQ(out, blocks[b].Info) << c.ebN0 << " dB converged";
      EXPECT_EQ(Plain(b, run + 1), out);
    }
  }
}

TEST_P(FastDecoder, MatchesPlainDecoderOnSpecialValues) {
  TFastDecoder fast(std::make_shared<const TFastDecoderPlan>(*code, Variant()));
  for (int32_t iterations : {1, 3}) {
    std::vector<int32_t> out(kK);
    fast.Decode(out.data(), blocks[kSpecialValues].Llr.data(), iterations);
    EXPECT_EQ(out, Plain(kSpecialValues, iterations)) << iterations;
  }
  std::vector<int32_t> out(kK);
  EXPECT_EQ(fast.Decode(out.data(), std::vector<float>(kN, 0.0f).data(), 50), 1);
  EXPECT_EQ(out, std::vector<int32_t>(kK, 0));
}

TEST_P(FastDecoder, NoIterationReturnsPreviousHardDecisions) {
  TFastDecoder fast(std::make_shared<const TFastDecoderPlan>(*code, Variant()));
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

// Decoders that share a plan keep their own state: two threads, each with its own decoder on one
// plan, decode the first two noisy blocks in turn at the same time (one starting with each), and
// every decode gives the plain decoder's bits.
TEST_P(FastDecoder, DecodersSharingAPlanMatchPlainDecoder) {
  constexpr size_t kDecoders = 2;
  constexpr size_t kDecodesEach = 4;
  struct TDecode {
    size_t Block = 0;
    int32_t Run = 0;
    std::vector<int32_t> Out = std::vector<int32_t>(kK);
  };
  std::vector<std::vector<TDecode>> decodes(kDecoders, std::vector<TDecode>(kDecodesEach));
  {
    const auto plan = std::make_shared<const TFastDecoderPlan>(*code, Variant());
    std::vector<std::jthread> threads;
    for (size_t d = 0; d < kDecoders; ++d)
      threads.emplace_back([&plan, &decodes, d] {
        TFastDecoder fast(plan);
        for (size_t i = 0; i < kDecodesEach; ++i) {
          TDecode& decode = decodes[d][i];
          decode.Block = (d + i) % kDecoders;
          decode.Run = fast.Decode(decode.Out.data(), blocks[decode.Block].Llr.data(),
                                   kNoisyCases[decode.Block].iterations);
        }
      });
  }
  for (size_t d = 0; d < kDecoders; ++d)
    for (size_t i = 0; i < kDecodesEach; ++i)
      EXPECT_EQ(decodes[d][i].Out, Plain(decodes[d][i].Block, decodes[d][i].Run))
          << "decoder " << d << ", decode " << i;
}

// The equivalence tests cannot tell a kernel whose checks all go to the chunks from one that
// decodes the groups: both give the plain decoder's values. Every vector kernel has its group
// decoder; the scalar kernel has none.
class CheckGroupDecoder : public TVariantTest<TPhiKernel> {};

TEST_P(CheckGroupDecoder, EveryVectorKernelHasOne) {
  EXPECT_EQ(CheckGroupDecoderFor(Variant()) != nullptr, std::string(Variant().Name) != "scalar");
}

INSTANTIATE_TEST_SUITE_P(Kernels, CheckGroupDecoder, VariantNames<TPhiKernel>(), VariantName);

INSTANTIATE_TEST_SUITE_P(Kernels, FastDecoder, VariantNames<TPhiKernel>(), VariantName);

class PhiKernel : public TVariantTest<TPhiKernel> {};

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
  Variant().PhiWithBound(x.data(), phi.data(), bound.data(), n);
  Variant().PhiRounded(x.data(), rounded.data(), n);
  int64_t inexact = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double exact = TLDPCBlockDecoder::Phi(x[i]);
    ASSERT_LE(std::fabs(phi[i] - exact), bound[i]) << "x = " << x[i];
    ASSERT_EQ(rounded[i], static_cast<float>(exact)) << "x = " << x[i];
    inexact += phi[i] != exact;
  }
  if (std::string(Variant().Name) == "scalar") {
    EXPECT_EQ(inexact, 0);
  }
}

TEST_P(PhiKernel, NotANumberStaysNotANumber) {
  const float x[9] = {NAN, 1, 2, 3, 4, 5, 6, 7, NAN};
  double phi[9], bound[9];
  float rounded[9];
  Variant().PhiWithBound(x, phi, bound, 9);
  Variant().PhiRounded(x, rounded, 9);
  EXPECT_TRUE(std::isnan(phi[0]) && std::isnan(phi[8]));
  EXPECT_TRUE(std::isnan(rounded[0]) && std::isnan(rounded[8]));
}

// Not a number at places a kernel may evaluate side by side with other values (the first and
// last value of a vector or of a group of vectors, and the tail), among values it must still get
// right.
TEST_P(PhiKernel, NotANumberStaysInItsPlace) {
  constexpr int32_t kValues = 75;
  const std::vector<int32_t> notANumber = {0, 7, 8, 23, 24, 31, 47, 48, 63, 72, 74};
  std::vector<float> x(kValues);
  for (int32_t i = 0; i < kValues; ++i) x[i] = 0.125f * static_cast<float>(i + 1);
  for (int32_t i : notANumber) x[i] = NAN;
  std::vector<double> phi(kValues), bound(kValues);
  std::vector<float> rounded(kValues);
  Variant().PhiWithBound(x.data(), phi.data(), bound.data(), kValues);
  Variant().PhiRounded(x.data(), rounded.data(), kValues);
  for (int32_t i = 0; i < kValues; ++i) {
    if (std::isnan(x[i])) {
      EXPECT_TRUE(std::isnan(phi[i]) && std::isnan(rounded[i])) << "value " << i;
    } else {
      const double exact = TLDPCBlockDecoder::Phi(x[i]);
      EXPECT_LE(std::fabs(phi[i] - exact), bound[i]) << "value " << i;
      EXPECT_EQ(rounded[i], static_cast<float>(exact)) << "value " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, PhiKernel, VariantNames<TPhiKernel>(), VariantName);

}  // namespace
