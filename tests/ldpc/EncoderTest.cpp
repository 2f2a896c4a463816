/*
 * Encodes blocks of the default code and checks each codeword: every check is satisfied, the
 * information bits are copied to the front, and the parity bits are 0 or 1. An all-zero, a one-bit
 * and an all-ones block show the parity part acting as a running XOR over the checks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LdpcTestSupport.h"

using namespace ldpctest;

namespace {

class Encoder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { code = new TLDPCBlockDecoder; }
  static void TearDownTestSuite() { delete code; }
  static std::vector<int32_t> Encode(const std::vector<int32_t>& info) {
    // Prefilling with 7 shows any position that Encode leaves unwritten.
    std::vector<int32_t> word(kN, 7);
    code->Encode(info.data(), word.data());
    return word;
  }
  static TLDPCBlockDecoder* code;
};
TLDPCBlockDecoder* Encoder::code = nullptr;

TEST_F(Encoder, RandomBlocksSatisfyEveryCheckAndAreSystematic) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    const auto info = RandomInfo(seed);
    const auto word = Encode(info);
    EXPECT_EQ(UnsatisfiedChecks(*code, word.data()), 0) << "seed " << seed;
    EXPECT_TRUE(std::equal(info.begin(), info.end(), word.begin())) << "seed " << seed;
    for (int32_t b : word) ASSERT_TRUE(b == 0 || b == 1);
  }
}

TEST_F(Encoder, AllZeroBlockGivesAllZeroCodeword) {
  const auto word = Encode(std::vector<int32_t>(kK, 0));
  EXPECT_EQ(std::count(word.begin(), word.end(), 0), kN);
}

TEST_F(Encoder, SingleBitBlockGivesRunsBetweenRowOneAddresses) {
  std::vector<int32_t> info(kK, 0);
  info[0] = 1;
  const auto word = Encode(info);
  EXPECT_EQ(word[0], 1);
  EXPECT_EQ(std::count(word.begin() + 1, word.begin() + kK, 1), 0);
  int32_t ones = 0;
  for (int32_t c = 0; c < kM; ++c) {
    const bool inRun = (c >= 54 && c <= 2533) || (c >= 8597 && c <= 9317) ||
                       (c >= 10219 && c <= 14391) || (c >= 26909 && c <= 27560);
    ASSERT_EQ(word[kK + c], inRun ? 1 : 0) << "parity bit " << c;
    ones += word[kK + c];
  }
  // Each parity bit is 1 from a check the bit enters up to just before the next one; the run
  // lengths are 2480 + 721 + 4173 + 652 = 8026.
  EXPECT_EQ(ones, 8026);
}

TEST_F(Encoder, AllOnesBlockGivesAlternatingParity) {
  const auto word = Encode(std::vector<int32_t>(kK, 1));
  // Parity alternating 1, 0, 1, 0 means every step of the running XOR flips it, so each check's
  // information part is odd when all bits are 1.
  for (int32_t c = 0; c < kM; ++c) ASSERT_EQ(word[kK + c], c % 2 == 0 ? 1 : 0) << "parity " << c;
  EXPECT_EQ(UnsatisfiedChecks(*code, word.data()), 0);
}

}  // namespace
