/*
 * Checks that the accepted-attempt counts and deviate seeks of PolarSkip agree with plain loops
 * and with Gauss. An attempt is a pair of uniform draws. CountAccepted and CountAcceptedPlain
 * advance a state in place over a given number of attempts and return how many were accepted.
 * SeekDeviate and SeekDeviatePlain return the state, and the attempt count, at which the attempt
 * yielding a chosen deviate begins. Each fast form must match its plain form both in its result
 * and in the state it leaves.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "GaussStreamCheck.h"
#include "random/CRandom.h"
#include "random/PolarSkip.h"
#include "random/RandomJump.h"

namespace {

using gauss_stream::InitState;
using gauss_stream::kCodeBits;
using gauss_stream::kSeeds;
using gauss_stream::StartsNextDeviate;

TEST(PolarSkip, FastCountEqualsPlainCount) {
  for (const uint32_t seed : kSeeds) {
    // 82506 attempts make one block: 165012 uniforms at two per attempt, for 64800 deviates.
    for (const int64_t attempts : {0, 1, 63, 64, 65, 127, 4099, 82506}) {
      TRandomState plain = InitState(seed);
      TRandomState fast = InitState(seed);
      EXPECT_EQ(CountAccepted(fast, attempts), CountAcceptedPlain(plain, attempts))
          << seed << ", " << attempts << " attempts";
      EXPECT_EQ(fast, plain) << seed << ", " << attempts << " attempts";
    }
  }
}

// Walks a generator over whole attempts until it stands where Gauss left another one, and counts
// the accepted attempts over that stretch with both passes.
TEST(PolarSkip, CountsEqualGaussDraws) {
  for (const uint32_t seed : kSeeds) {
    CRandom gauss;
    gauss.Init(seed);
    CRandom walker;
    walker.Init(seed);
    int64_t attempts = 0;
    int64_t drawn = 0;
    for (const int64_t deviates : {int64_t{1}, int64_t{2}, int64_t{10}, int64_t{1000}, kCodeBits}) {
      for (; drawn < deviates; ++drawn) {
        gauss.Gauss();
      }
      // Gauss uses whole attempts, so stepping two uniforms at a time lands exactly on its state.
      // Both attempts and drawn keep growing across the outer loop.
      while (walker.GetState() != gauss.GetState()) {
        walker.Uniform();
        walker.Uniform();
        ++attempts;
      }
      TRandomState plain = InitState(seed);
      TRandomState fast = InitState(seed);
      EXPECT_EQ(CountAcceptedPlain(plain, attempts), deviates) << seed << ", " << deviates;
      EXPECT_EQ(CountAccepted(fast, attempts), deviates) << seed << ", " << deviates;
      EXPECT_EQ(plain, gauss.GetState()) << seed << ", " << deviates;
      EXPECT_EQ(fast, gauss.GetState()) << seed << ", " << deviates;
    }
  }
}

TEST(PolarSkip, SeekFindsTheAttemptOfEachDeviate) {
  for (const uint32_t seed : kSeeds) {
    CRandom gauss;
    gauss.Init(seed);
    int64_t drawn = 0;
    for (const int64_t deviate : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{100}, int64_t{4095},
                                  int64_t{4096}, kCodeBits, 2 * kCodeBits + 3}) {
      for (; drawn < deviate; ++drawn) {
        gauss.Gauss();
      }
      // Seeks always start again from the seed, while gauss carries on from the previous deviate.
      const TAttemptPosition plain = SeekDeviatePlain(InitState(seed), deviate);
      EXPECT_TRUE(StartsNextDeviate(plain.State, gauss)) << seed << ", deviate " << deviate;
      // Doubling the seek's attempt count into uniforms and jumping straight there reaches the
      // same state.
      EXPECT_EQ(JumpUniforms(InitState(seed), 2 * static_cast<uint64_t>(plain.Attempts)),
                plain.State)
          << seed << ", deviate " << deviate;
      EXPECT_EQ(SeekDeviate(InitState(seed), deviate), plain) << seed << ", deviate " << deviate;
    }
  }
}

}  // namespace
