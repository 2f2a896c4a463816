/*
 * Runs the default code's decoder on encoded blocks with strong, damaged, zero and unchanging
 * LLRs, and with iteration counts of 50, 1, 0 and a negative one. One decoder is shared by the
 * whole suite, so each test relies on SetUp restoring 50 iterations after others lowered it. The
 * Decode helper fills its output with 7, so any bit the decoder left unwritten would show.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LdpcTestSupport.h"

using namespace ldpctest;

namespace {

class Decoder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { code = new TLDPCBlockDecoder; }
  static void TearDownTestSuite() { delete code; }
  void SetUp() override { code->SetIterations(50); }
  static std::vector<int32_t> Encode(const std::vector<int32_t>& info) {
    std::vector<int32_t> word(kN);
    code->Encode(info.data(), word.data());
    return word;
  }
  static std::vector<int32_t> Decode(const std::vector<float>& llr) {
    std::vector<int32_t> out(kK, 7);
    code->Decode(out.data(), llr.data());
    return out;
  }
  // Weak, partly wrong-signed LLRs: every 19th bit flipped with magnitude 0.6, the rest 1.4.
  static std::vector<float> DamagedLlrs(const std::vector<int32_t>& word) {
    std::vector<float> llr(word.size());
    for (size_t i = 0; i < word.size(); ++i) {
      const float toward = word[i] ? -1.0f : 1.0f;
      // Index 7 of every 19 gets the wrong sign, about 32400 / 19 ≈ 1705 of the information bits,
      // which CorrectsWeakAndWrongSignedValues requires to be over 1000.
      llr[i] = i % 19 == 7 ? -0.6f * toward : 1.4f * toward;
    }
    return llr;
  }
  static TLDPCBlockDecoder* code;
};
TLDPCBlockDecoder* Decoder::code = nullptr;

TEST_F(Decoder, StrongCodewordDecodesInOneIteration) {
  const auto info = RandomInfo(11);
  code->SetIterations(1);
  EXPECT_EQ(Decode(StrongLlrs(Encode(info), 10.0f)), info);
  // All +10 LLRs need no correction: the all-zero word is a codeword, so one iteration already
  // yields zeros.
  EXPECT_EQ(Decode(std::vector<float>(kN, 10.0f)), std::vector<int32_t>(kK, 0));
}

TEST_F(Decoder, CorrectsWeakAndWrongSignedValues) {
  const auto info = RandomInfo(12);
  const auto llr = DamagedLlrs(Encode(info));
  int32_t wrong = 0;
  for (int32_t k = 0; k < kK; ++k) wrong += (llr[k] < 0) != (info[k] == 1);
  ASSERT_GT(wrong, 1000);
  EXPECT_EQ(Decode(llr), info);
  code->SetIterations(1);
  // With that many wrong signs, one iteration cannot reach the information bits that 50 iterations
  // reached above.
  EXPECT_NE(Decode(llr), info) << "one iteration returns its hard decisions unconverged";
}

TEST_F(Decoder, ZeroLlrsGiveZeroSumsAndDecodeToZeros) {
  // Every first neighbour has posterior 0: each sum is +0 (sign -1), every t is 0, so every
  // message is +32 and all bits decide 0.
  EXPECT_EQ(Decode(std::vector<float>(kN, 0.0f)), std::vector<int32_t>(kK, 0));
  EXPECT_EQ(Decode(std::vector<float>(kN, -0.0f)), std::vector<int32_t>(kK, 0));
}

TEST_F(Decoder, NoIterationReturnsPreviousHardDecisions) {
  TLDPCBlockDecoder fresh;
  fresh.SetIterations(0);
  std::vector<int32_t> out(kK, 7);
  const auto ones = StrongLlrs(Encode(std::vector<int32_t>(kK, 1)), 5.0f);
  fresh.Decode(out.data(), ones.data());
  EXPECT_EQ(out, std::vector<int32_t>(kK, 0)) << "hard decisions start as zeros";

  fresh.SetIterations(1);
  fresh.Decode(out.data(), ones.data());
  EXPECT_EQ(out, std::vector<int32_t>(kK, 1));
  // A negative count acts like zero: the bits of the previous decode come back although these LLRs
  // favour 0.
  fresh.SetIterations(-3);
  const std::vector<float> zeros(kN, 10.0f);
  fresh.Decode(out.data(), zeros.data());
  EXPECT_EQ(out, std::vector<int32_t>(kK, 1));
}

TEST_F(Decoder, LeavesInputUnchangedAndDependsOnlyOnIt) {
  const auto info = RandomInfo(13);
  const auto llr = DamagedLlrs(Encode(info));
  const auto copy = llr;
  code->SetIterations(3);
  const auto first = Decode(llr);
  EXPECT_EQ(llr, copy);
  // A decode of another block in between must not change the result for the same input.
  Decode(StrongLlrs(Encode(RandomInfo(14)), 3.0f));
  EXPECT_EQ(Decode(llr), first);
}

}  // namespace
