#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "GaussStreamCheck.h"
#include "VariantTest.h"
#include "random/CRandom.h"
#include "random/GaussDeviates.h"

namespace {

using gauss_stream::kCodeBits;
using gauss_stream::kSeeds;

// The bit patterns of deviates, so that every difference counts (signs of zero, NaN).
std::vector<uint32_t> Bits(const std::vector<float>& deviates) {
  std::vector<uint32_t> bits;
  for (const float deviate : deviates) bits.push_back(std::bit_cast<uint32_t>(deviate));
  return bits;
}

// What `count` Gauss calls return from a generator seeded with `seed` after `skipped` of them.
struct TPlainRun {
  std::vector<float> Deviates;
  TRandomState State;
};
TPlainRun PlainRun(uint32_t seed, int64_t skipped, int32_t count) {
  CRandom rng;
  rng.Init(seed);
  for (int64_t i = 0; i < skipped; ++i) rng.Gauss();
  TPlainRun run{std::vector<float>(count), {}};
  for (float& deviate : run.Deviates) deviate = rng.Gauss();
  run.State = rng.GetState();
  return run;
}

// Every variant, run where this processor and build have it and skipped (saying why) elsewhere.
class GaussDeviatesVariant : public requiredvariants::TVariantTest<TGaussDeviatesKernel> {};

// Each count is drawn in the pieces listed, one call each, from a generator that has already
// drawn `skipped` deviates; deviates and final state must equal the plain loop's.
struct TDrawCase {
  int64_t Skipped;
  std::vector<int32_t> Pieces;
};

TEST_P(GaussDeviatesVariant, EqualsGaussCallsBitForBit) {
  const int32_t kBlock = static_cast<int32_t>(kCodeBits);
  const TDrawCase cases[] = {
      {0, {0}},            // nothing drawn
      {0, {1}},            // a single deviate
      {3, {7}},            // a few, mid-stream
      {0, {255}},          // just below the vector variants' threshold
      {0, {256}},          // at it
      {11, {4099}},        // one round, not a whole number of vectors
      {0, {kBlock}},       // a block: two rounds
      {kBlock, {kBlock}},  // the second block of the stream
      {5, {1, 7, 3000, 0, 40000, 256, kBlock - 43264}},  // a block in pieces of every kind
  };
  for (const uint32_t seed : kSeeds) {
    for (const TDrawCase& c : cases) {
      int32_t total = 0;
      for (const int32_t piece : c.Pieces) total += piece;
      const TPlainRun plain = PlainRun(seed, c.Skipped, total);

      CRandom rng;
      rng.Init(seed);
      for (int64_t i = 0; i < c.Skipped; ++i) rng.Gauss();
      std::vector<float> deviates(total);
      int32_t done = 0;
      for (const int32_t piece : c.Pieces) {
        Variant().Fill(rng, deviates.data() + done, piece);
        done += piece;
      }
      const std::string where = "seed " + std::to_string(seed) + ", after " +
                                std::to_string(c.Skipped) + ", " + std::to_string(total) +
                                " deviates in " + std::to_string(c.Pieces.size()) + " pieces";
      EXPECT_EQ(Bits(deviates), Bits(plain.Deviates)) << where;
      EXPECT_EQ(rng.GetState(), plain.State) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, GaussDeviatesVariant,
                         requiredvariants::VariantNames<TGaussDeviatesKernel>(),
                         requiredvariants::VariantName);

TEST(GaussDeviates, UnknownVariantIsRefusedWithTheKnownNames) {
  const TGaussDeviatesLookup lookup = GaussDeviatesVariants().Lookup("avx1024");
  EXPECT_EQ(lookup.Variant, nullptr);
  EXPECT_NE(lookup.Unavailable.find("unknown variant"), std::string::npos) << lookup.Unavailable;
  for (const char* known : GaussDeviatesVariants().Names())
    EXPECT_NE(lookup.Unavailable.find(known), std::string::npos) << lookup.Unavailable;
}

// The vector variants before the plain loop, the wider first.
TEST(GaussDeviates, VariantsListedFastestFirst) {
  const std::vector<std::string_view> expected = {"avx512", "avx2", "plain"};
  const std::vector<const char*> names = GaussDeviatesVariants().Names();
  EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()), expected);
}

// The start-up check covers s from the smallest normal float to 1, densely near 1 (where the
// logarithm takes its other path), with x1 of both signs.
TEST(GaussDeviatesCheck, PointsSpanTheNormalFloatsUpToOne) {
  const TGaussCheckPoints points = GaussDeviatesCheckPoints();
  ASSERT_EQ(points.X1.size(), points.S.size());
  ASSERT_GT(points.S.size(), 10000u);
  EXPECT_EQ(*std::ranges::min_element(points.S), std::numeric_limits<float>::min());
  EXPECT_EQ(*std::ranges::max_element(points.S), 1.0f);
  EXPECT_GT(std::ranges::count_if(points.S, [](float s) { return s >= 0.9375f; }), 200);
  EXPECT_TRUE(std::ranges::any_of(points.X1, [](float x1) { return x1 < 0.0f; }));
  EXPECT_TRUE(std::ranges::any_of(points.X1, [](float x1) { return x1 > 0.0f; }));
}

// A variant whose deviates are CRandom's except one ulp off at the check point gWrongAt.
size_t gWrongAt;
void DeviatesOneUlpOff(const float* x1, const float* s, float* out, int32_t n) {
  const TGaussCheckPoints points = GaussDeviatesCheckPoints();
  for (int32_t i = 0; i < n; ++i) {
    out[i] = CRandom::DeviateOf({x1[i], s[i]});
    if (x1[i] == points.X1[gWrongAt] && s[i] == points.S[gWrongAt])
      out[i] = std::nextafter(out[i], std::numeric_limits<float>::infinity());
  }
}
void DeviatesOfCRandom(const float* x1, const float* s, float* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = CRandom::DeviateOf({x1[i], s[i]});
}
const TGaussDeviatesKernel kOneUlpOff{GaussDeviatesPlain, DeviatesOneUlpOff};
const TGaussDeviatesKernel kFaithful{GaussDeviatesPlain, DeviatesOfCRandom};
const TGaussDeviatesKernel kPlain{GaussDeviatesPlain, nullptr};

// A registry of the variant, checked against the C library, before the plain loop.
TVariantRegistry<TGaussDeviatesKernel> CheckedBeforePlain(const TGaussDeviatesKernel& variant) {
  return {"variant", {{"checked", variant, GaussDeviatesMismatch}, {"plain", kPlain}}};
}

// The check refuses a variant wrong in a single deviate, wherever among the check points it lies
// (the first, the last at s = 1, near 1, and in between), naming that point, and the choice
// passes over it; it accepts a variant that is right.
TEST(GaussDeviatesCheck, RefusesAVariantOneUlpOffAtOnePoint) {
  const TGaussCheckPoints points = GaussDeviatesCheckPoints();
  const size_t count = points.S.size();
  for (const size_t wrong : {size_t{0}, size_t{1}, count / 3, count - 20, count - 1}) {
    gWrongAt = wrong;
    const TVariantRegistry<TGaussDeviatesKernel> variants = CheckedBeforePlain(kOneUlpOff);
    const TGaussDeviatesLookup lookup = variants.Lookup("checked");
    EXPECT_EQ(lookup.Variant, nullptr) << "point " << wrong;
    char point[80];
    std::snprintf(point, sizeof point, "x1 = %a, s = %a ", static_cast<double>(points.X1[wrong]),
                  static_cast<double>(points.S[wrong]));
    EXPECT_NE(lookup.Unavailable.find(point), std::string::npos)
        << lookup.Unavailable << " does not name " << point;
    EXPECT_EQ(&variants.Best(), &kPlain) << "point " << wrong;
  }
  const TVariantRegistry<TGaussDeviatesKernel> variants = CheckedBeforePlain(kFaithful);
  EXPECT_EQ(variants.Lookup("checked").Variant, &kFaithful);
  EXPECT_EQ(&variants.Best(), &kFaithful);
}

}  // namespace
