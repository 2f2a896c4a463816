#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "GaussStreamCheck.h"
#include "RequiredKernels.h"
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

// LDPCSIM_REQUIRE_GAUSS: a comma-separated list of variant names that must run here; a listed
// variant that this build or processor lacks fails instead of being skipped.
constexpr const char* kRequireVariable = "LDPCSIM_REQUIRE_GAUSS";
std::vector<std::string> RequiredVariants() {
  const char* list = std::getenv(kRequireVariable);
  return kernelrequirement::SplitNames(list ? list : "");
}

// Every variant, run where this processor and build have it and skipped (saying why) elsewhere.
class GaussDeviatesVariant : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const TGaussDeviatesLookup lookup = LookupGaussDeviates(GetParam());
    Fill = lookup.Fill;
    if (Fill) return;
    const std::vector<std::string> required = RequiredVariants();
    if (std::ranges::find(required, GetParam()) != required.end())
      FAIL() << GetParam() << " is required by " << kRequireVariable << ": " << lookup.Unavailable;
    GTEST_SKIP() << GetParam() << ": " << lookup.Unavailable;
  }
  TGaussDeviatesFill Fill = nullptr;
};

TEST(GaussDeviatesRequirement, NamesOnlyKnownVariants) {
  for (const std::string& name : RequiredVariants())
    EXPECT_NE(std::ranges::find(kGaussDeviatesVariants, name), std::end(kGaussDeviatesVariants))
        << kRequireVariable << " names an unknown variant: " << name;
}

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
        Fill(rng, deviates.data() + done, piece);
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

INSTANTIATE_TEST_SUITE_P(Variants, GaussDeviatesVariant, testing::ValuesIn(kGaussDeviatesVariants),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

TEST(GaussDeviates, UnknownVariantIsRefused) {
  const TGaussDeviatesLookup lookup = LookupGaussDeviates("avx1024");
  EXPECT_EQ(lookup.Fill, nullptr);
  EXPECT_FALSE(lookup.Unavailable.empty());
}

}  // namespace
