#include <gtest/gtest.h>

#include <cstdint>

#include "random/TRand15.h"

namespace {

constexpr uint64_t kInfoBits = 32400;  // draws per block
constexpr uint64_t kPeriod = uint64_t{1} << 32;

uint32_t Stepped(uint32_t state, uint64_t draws) {
  TRand15 rand15;
  rand15.SetState(state);
  for (uint64_t i = 0; i < draws; ++i) {
    rand15.Next();
  }
  return rand15.GetState();
}

TEST(Rand15, FirstDrawsOfARun) {
  TRand15 r;
  for (int32_t expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(r.Next(), expected);
}

TEST(Rand15Jump, EqualsDrawingOneByOne) {
  for (const uint32_t start : {1u, 0u, 0xFFFFFFFFu, 0x9E3779B9u}) {
    for (const uint64_t draws : {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{3}, kInfoBits,
                                 5 * kInfoBits + 7, uint64_t{10000000}}) {
      TRand15 jumped;
      jumped.SetState(start);
      jumped.Jump(draws);
      EXPECT_EQ(jumped.GetState(), Stepped(start, draws)) << start << " + " << draws;
    }
  }
}

// The generator runs through all 2^32 states, so jumps of whole periods come back to the start.
TEST(Rand15Jump, LongJumpsAgreeWithTheFullPeriod) {
  for (const uint32_t start : {1u, 0xFFFFFFFFu, 0x9E3779B9u}) {
    EXPECT_EQ(TRand15::StateAfter(start, kPeriod), start);
    EXPECT_EQ(TRand15::StateAfter(start, 3 * kPeriod), start);
    EXPECT_EQ(TRand15::StateAfter(start, kPeriod + 12345), Stepped(start, 12345));
    EXPECT_NE(TRand15::StateAfter(start, kPeriod / 2), start);
  }
}

TEST(Rand15Jump, LongJumpEqualsItsPiecesInTurn) {
  const uint64_t draws = 1000003 * kInfoBits;
  EXPECT_EQ(TRand15::StateAfter(1, draws),
            TRand15::StateAfter(TRand15::StateAfter(1, 1000000 * kInfoBits), 3 * kInfoBits));
}

// Block numbers past 2^31: the jump to block b equals jumps to two halves in turn, and, the period
// being 2^32 draws, the jump of (b * K) mod 2^32 draws, stepped where that is affordable.
TEST(Rand15Jump, BlockNumbersBeyond32Bits) {
  for (const uint64_t block : {uint64_t{1} << 31, (uint64_t{1} << 31) + 1, uint64_t{1000000000},
                               uint64_t{1000000000000}, (uint64_t{1} << 40) + 3}) {
    const uint32_t jumped = TRand15::StateAfter(1, block * kInfoBits);
    const uint64_t half = block / 2;
    EXPECT_EQ(jumped, TRand15::StateAfter(TRand15::StateAfter(1, half * kInfoBits),
                                          (block - half) * kInfoBits))
        << block;
    EXPECT_EQ(jumped, TRand15::StateAfter(1, block * kInfoBits % kPeriod)) << block;
  }
  // 2^32 blocks of K draws come back to the start; one block more is one block's draws stepped.
  EXPECT_EQ(TRand15::StateAfter(1, (kPeriod + 1) * kInfoBits), Stepped(1, kInfoBits));
}

}  // namespace
