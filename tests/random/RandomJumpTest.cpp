/*
 * Checks that JumpUniforms and CRandom::Jump move a state forward by any number of uniform draws,
 * exactly as that many Uniform calls would. Short jumps are compared with Stepped. Long jumps are
 * compared with chains of shorter jumps and with the generator's period. SetState is shown to
 * carry one generator's sequence into another.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "GaussStreamCheck.h"
#include "random/CRandom.h"
#include "random/RandomJump.h"

namespace {

using gauss_stream::InitState;
using gauss_stream::kSeeds;

constexpr uint64_t kBlockUniforms = 165012;  // two per attempt, a block's worth of attempts

// The state after Init(seed) and `uniforms` single Uniform calls, used as the reference for jumps.
TRandomState Stepped(uint32_t seed, uint64_t uniforms) {
  CRandom rng;
  rng.Init(seed);
  for (uint64_t i = 0; i < uniforms; ++i) {
    rng.Uniform();
  }
  return rng.GetState();
}

TEST(CRandomJump, EqualsUniformCallsOneByOne) {
  for (const uint32_t seed : kSeeds) {
    for (const uint64_t uniforms :
         {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{7}, kBlockUniforms, uint64_t{1000000}}) {
      CRandom jumped;
      jumped.Init(seed);
      jumped.Jump(uniforms);
      const TRandomState expected = Stepped(seed, uniforms);
      EXPECT_EQ(jumped.GetU(), expected.U) << seed << " + " << uniforms;
      EXPECT_EQ(jumped.GetV(), expected.V) << seed << " + " << uniforms;
    }
  }
}

TEST(CRandomJump, LongJumpEqualsShorterJumpsInTurn) {
  struct Case {
    uint64_t uniforms;
    uint64_t piece;  // jumped uniforms / piece times, then the remainder
  };
  // 1e9 goes in 1000 pieces of 1e6. The hex count goes in three pieces plus its remainder modulo
  // 3. 2^62 goes in two pieces of 2^61 with nothing left over.
  for (const Case& c : {Case{1000000000, 1000000}, Case{0xDEADBEEF1234, 0xDEADBEEF1234 / 3},
                        Case{uint64_t{1} << 62, uint64_t{1} << 61}}) {
    for (const uint32_t seed : kSeeds) {
      TRandomState inTurn = InitState(seed);
      for (uint64_t i = 0; i < c.uniforms / c.piece; ++i) {
        inTurn = JumpUniforms(inTurn, c.piece);
      }
      inTurn = JumpUniforms(inTurn, c.uniforms % c.piece);
      EXPECT_EQ(JumpUniforms(InitState(seed), c.uniforms), inTurn) << c.uniforms;
    }
  }
}

// The step runs through all 2^52 - 1 nonzero states; a uniform value is six steps and 3 divides
// 2^52 - 1, so the uniform values repeat after (2^52 - 1) / 3 and not after a fifth of that.
TEST(CRandomJump, WholePeriodComesBackToTheStart) {
  constexpr uint64_t kPeriod = ((uint64_t{1} << 52) - 1) / 3;
  for (const uint32_t seed : kSeeds) {
    const TRandomState start = Stepped(seed, 1);
    EXPECT_EQ(JumpUniforms(start, kPeriod), start) << seed;
    // Two periods plus five more uniforms, starting one uniform in, equal six uniforms from the
    // seed.
    EXPECT_EQ(JumpUniforms(start, 2 * kPeriod + 5), Stepped(seed, 6)) << seed;
    EXPECT_NE(JumpUniforms(start, kPeriod / 5), start) << seed;
  }
}

TEST(CRandomJump, SetStateCarriesOnTheSequenceOfAnotherGenerator) {
  CRandom source;
  source.Init(static_cast<uint32_t>(-1));
  source.Gauss();
  CRandom target;
  target.Init(12345);
  // The source has already drawn a deviate, so the target picks up mid-stream whatever its own
  // seed was.
  target.SetState(source.GetState());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(target.Uniform(), source.Uniform()) << "uniform " << i;
    EXPECT_EQ(target.Gauss(), source.Gauss()) << "deviate " << i;
  }
}

}  // namespace
