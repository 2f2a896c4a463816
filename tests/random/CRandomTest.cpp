/*
 * Pins CRandom to exact outputs for fixed seeds: the state after construction and after Init, the
 * first uniform values and Gauss deviates bit for bit, and the static polar step on its own. Each
 * Uniform call leaves a new raw word in V, readable through GetV. For seed 0, the first deviate
 * comes from PolarDeviate of the first two uniforms. Parameterized suites show which seeds give
 * the same sequence, and which uniform pairs the polar step accepts or rejects.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "random/CRandom.h"

namespace {

// Returns the first `count` uniform values after Init(seed), so that two seeds can be compared as
// whole sequences.
std::vector<float> UniformSequence(uint32_t seed, int count) {
  CRandom rng;
  rng.Init(seed);
  std::vector<float> values;
  for (int i = 0; i < count; ++i) {
    values.push_back(rng.Uniform());
  }
  return values;
}

TEST(CRandomGolden, ConstructedGeneratorHasZeroState) {
  const CRandom rng;
  EXPECT_EQ(rng.GetU(), 0u);
  EXPECT_EQ(rng.GetV(), 0u);
}

TEST(CRandomGolden, InitStoresSeedBitForBit) {
  CRandom rng;
  // The signed seed reaches Init through its two's-complement bits, and U keeps those bits
  // unchanged.
  rng.Init(static_cast<uint32_t>(-5));
  EXPECT_EQ(rng.GetU(), 0xFFFFFFFBu);
  EXPECT_EQ(rng.GetV(), 7799u);
}

TEST(CRandomGolden, SeedZeroRawWordsAndUniformValues) {
  struct Expected {
    uint32_t word;
    float value;
  };
  // Each draw's expected raw word in V and the float that Uniform makes from it, written in hex so
  // that equality is bit for bit.
  const std::array<Expected, 5> expected = {{
      {540862876u, 0x1.01e74cp-2f},
      {835538279u, 0x1.8e6a6cp-2f},
      {839110297u, 0x1.901e74p-2f},
      {157817398u, 0x1.2d0346p-4f},
      {1304235816u, 0x1.36f43cp-1f},
  }};
  // The same values in decimal, checked to within 5e-9, so the hex and decimal lists confirm each
  // other.
  const std::array<double, 5> printed = {0.25185889, 0.38907784, 0.39074117, 0.07348945,
                                         0.60733211};
  CRandom rng;
  rng.Init(0);
  for (size_t i = 0; i < expected.size(); ++i) {
    const float value = rng.Uniform();
    EXPECT_EQ(rng.GetV(), expected[i].word) << "draw " << i;
    EXPECT_EQ(value, expected[i].value) << "draw " << i;
    EXPECT_NEAR(value, printed[i], 5e-9) << "draw " << i;
  }
}

TEST(CRandomGolden, SeedZeroFirstGaussianDeviates) {
  const std::array<float, 5> exact = {-0x1.6ceda6p+0f, -0x1.6a8142p-3f, 0x1.07f172p-1f,
                                      0x1.4d756cp-4f, -0x1.17c3d6p-1f};
  const std::array<double, 5> printed = {-1.4255012, -0.1770044, 0.5155140, 0.0814108, -0.5464160};
  CRandom rng;
  rng.Init(0);
  for (size_t i = 0; i < exact.size(); ++i) {
    const float deviate = rng.Gauss();
    EXPECT_EQ(deviate, exact[i]) << "deviate " << i;
    EXPECT_NEAR(deviate, printed[i], 1e-7) << "deviate " << i;
  }
}

// The eighth deviate differs in its last bit unless the logarithm is rounded to single precision.
TEST(CRandomGolden, SeedZeroEighthDeviateUsesSinglePrecisionLogarithm) {
  CRandom rng;
  rng.Init(0);
  for (int i = 0; i < 7; ++i) {
    rng.Gauss();
  }
  EXPECT_EQ(rng.Gauss(), -0x1.52485p-4f);
}

TEST(CRandomGolden, FirstDeviateUsesFirstTwoUniformValues) {
  CRandom uniforms;
  uniforms.Init(0);
  const float u1 = uniforms.Uniform();
  const float u2 = uniforms.Uniform();
  float deviate = 0.0f;
  // For seed 0 the first pair is accepted. One Gauss call therefore uses exactly these two
  // uniforms, and both generators end in the same state.
  ASSERT_TRUE(CRandom::PolarDeviate(u1, u2, deviate));

  CRandom rng;
  rng.Init(0);
  EXPECT_EQ(rng.Gauss(), deviate);
  EXPECT_EQ(rng.GetV(), uniforms.GetV());
}

// Two seeds, and whether their 64-value uniform sequences must be equal.
struct SeedPair {
  const char* name;
  uint32_t a;
  uint32_t b;
  bool same;
};

class CRandomSeedAliasing : public testing::TestWithParam<SeedPair> {};

TEST_P(CRandomSeedAliasing, OnlyLowTwentyOneBitsMatter) {
  const SeedPair& pair = GetParam();
  const std::vector<float> first = UniformSequence(pair.a, 64);
  const std::vector<float> second = UniformSequence(pair.b, 64);
  if (pair.same) {
    EXPECT_EQ(first, second);
  } else {
    EXPECT_NE(first, second);
  }
}

// Seeds equal in their low 21 bits match. 2^21 and INT32_MIN have those bits zero, like 0, and -1
// has them all set, like 2^21 - 1. Seeds 1 and 2^20 differ from 0 within those bits.
INSTANTIATE_TEST_SUITE_P(
    Seeds, CRandomSeedAliasing,
    testing::Values(SeedPair{"ZeroAndTwoToThe21", 0u, 2097152u, true},
                    SeedPair{"ZeroAndInt32Min", 0u, static_cast<uint32_t>(INT32_MIN), true},
                    SeedPair{"MinusOneAndLow21BitsSet", static_cast<uint32_t>(-1), 2097151u, true},
                    SeedPair{"ZeroAndOne", 0u, 1u, false},
                    SeedPair{"ZeroAndTwoToThe20", 0u, 1048576u, false}),
    [](const testing::TestParamInfo<SeedPair>& info) { return info.param.name; });

// A second Init with the same seed brings back the same ten deviates, so nothing from the earlier
// draws carries over.
TEST(CRandomGolden, InitRestartsSequence) {
  CRandom rng;
  rng.Init(12345);
  std::vector<float> first;
  for (int i = 0; i < 10; ++i) {
    first.push_back(rng.Gauss());
  }
  rng.Init(12345);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(rng.Gauss(), first[i]) << "deviate " << i;
  }
}

struct PolarCase {
  const char* name;
  float u1;
  float u2;
  bool accepted;
  float deviate;
};

class CRandomPolarStep : public testing::TestWithParam<PolarCase> {};

TEST_P(CRandomPolarStep, AcceptsInsideUnitCircleExceptOrigin) {
  const PolarCase& c = GetParam();
  // The output starts at 123, so the test can see that a rejected pair leaves it untouched.
  const float untouched = 123.0f;
  float deviate = untouched;
  EXPECT_EQ(CRandom::PolarDeviate(c.u1, c.u2, deviate), c.accepted);
  EXPECT_EQ(deviate, c.accepted ? c.deviate : untouched);
}

// (1, 0.5) lies on the unit circle and yields 0. (0.5, 0.5) is the centre and (1, 1) a corner
// outside the circle, and both are rejected. (0.75, 0.5) sits at half radius with s = 0.25, which
// gives 0.5 * sqrt(-2 ln 0.25 / 0.25), about 1.665.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CRandomPolarStep,
    testing::Values(PolarCase{"UnitRadiusAcceptedGivesZero", 1.0f, 0.5f, true, 0.0f},
                    PolarCase{"OriginRedrawn", 0.5f, 0.5f, false, 0.0f},
                    PolarCase{"CornerOutsideCircleRedrawn", 1.0f, 1.0f, false, 0.0f},
                    PolarCase{"HalfRadiusOnAxis", 0.75f, 0.5f, true, 0x1.aa449ap+0f}),
    [](const testing::TestParamInfo<PolarCase>& info) { return info.param.name; });

}  // namespace
