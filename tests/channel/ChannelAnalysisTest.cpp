/*
 * Checks CChannelAWGN_BPSK in several areas: its analytic error rates, its Es/N0 search, the
 * cutoff rate and mutual information of its quantised output, the rules SetQuantizer uses to
 * accept a threshold table, and which level TransmitQuantized gives a value lying on a threshold.
 * Results are pinned bit for bit with hex literals and also compared, within a tolerance, to
 * rounded decimals. Tests that draw noise call SetSeed and SetEsN0 before SetQuantizer.
 * CountingChannel counts how often the overridden GetSymbolErrorRate runs.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "channel/CChannelAWGN_BPSK.h"
#include "random/CRandom.h"

namespace {

// Counts the evaluations that reach the symbol error rate through virtual dispatch.
class CountingChannel : public CChannelAWGN_BPSK {
 public:
  // Adds one to Evaluations and returns the base result unchanged, so counted runs give the same
  // numbers as a plain channel.
  double GetSymbolErrorRate(float esN0) override {
    ++Evaluations;
    return CChannelAWGN_BPSK::GetSymbolErrorRate(esN0);
  }
  int Evaluations = 0;
};

TEST(ChannelErrorRate, UncodedBpskAtZeroAndNinePointSixDb) {
  CChannelAWGN_BPSK channel;
  // Each value is checked twice: exactly against its hex literal, and within a tolerance against
  // its readable decimal, so the two stay in step.
  EXPECT_EQ(channel.GetSymbolErrorRate(0.0f), 0x1.422616679ace8p-4);
  EXPECT_NEAR(channel.GetSymbolErrorRate(0.0f), 0.0786496, 5e-8);
  EXPECT_EQ(channel.GetSymbolErrorRate(9.6f), 0x1.46a1334d8p-17);
  EXPECT_NEAR(channel.GetSymbolErrorRate(9.6f), 9.73e-6, 5e-9);
  // Each symbol carries one bit, so the bit error rate must equal the symbol error rate exactly
  // over the whole range from -20 dB to 14 dB.
  for (const float esN0 : {-20.0f, -3.5f, 0.0f, 4.25f, 9.6f, 14.0f}) {
    EXPECT_EQ(channel.GetBitErrorRate(esN0), channel.GetSymbolErrorRate(esN0)) << esN0;
  }
}

TEST(ChannelErrorRate, BitErrorRateDispatchesToSymbolErrorRate) {
  CountingChannel channel;
  channel.GetBitErrorRate(3.0f);
  // One evaluation shows that GetBitErrorRate reaches the symbol error rate through virtual
  // dispatch, so a subclass that overrides it changes the bit error rate too.
  EXPECT_EQ(channel.Evaluations, 1);
}

// `exact` is the float FindEsN0 must return bit for bit; `printed` is its rounded decimal, checked
// within `tolerance`.
struct FindCase {
  const char* name;
  double target;
  float exact;
  double printed;
  double tolerance;
};

class ChannelFindEsN0 : public testing::TestWithParam<FindCase> {};

TEST_P(ChannelFindEsN0, BisectsSixteenTimes) {
  const FindCase& c = GetParam();
  CountingChannel channel;
  const float esN0 = channel.FindEsN0(c.target);
  EXPECT_EQ(esN0, c.exact);
  EXPECT_NEAR(esN0, c.printed, c.tolerance);
  // The count is 16 for every target, so the search takes a fixed number of evaluations whatever
  // the target.
  EXPECT_EQ(channel.Evaluations, 16);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ChannelFindEsN0,
    testing::Values(FindCase{"OneInHundredThousand", 1e-5, 0x1.32cfep+3f, 9.5879, 5e-5},
                    FindCase{"OneInThousand", 1e-3, 0x1.b286cp+2f, 6.7895, 5e-5},
                    FindCase{"AboveWorstCaseGivesLowerEnd", 0.5, -0x1.3ffefp+4f, -19.99974, 5e-6}),
    [](const testing::TestParamInfo<FindCase>& info) { return info.param.name; });

// The thresholds must be strictly ascending; there is one more level than thresholds. The rates
// are exact floats, and the printed values are their rounded decimals.
struct QuantizerCase {
  const char* name;
  float esN0;
  std::vector<float> thresholds;
  float cutoffRate;
  float mutualInformation;
  double printedCutoffRate;
  double printedMutualInformation;
};

class ChannelQuantizedRates : public testing::TestWithParam<QuantizerCase> {};

TEST_P(ChannelQuantizedRates, CutoffRateAndMutualInformation) {
  const QuantizerCase& c = GetParam();
  CChannelAWGN_BPSK channel;
  channel.SetSeed(0);
  channel.SetEsN0(c.esN0);
  const int32_t levelCount = static_cast<int32_t>(c.thresholds.size()) + 1;
  // All levels are 0 because the rates do not depend on them: the refusal test below gets the same
  // cutoff rate with levels 0 and 1.
  const std::vector<int32_t> levels(c.thresholds.size() + 1, 0);
  ASSERT_TRUE(channel.SetQuantizer(levelCount, c.thresholds.data(), levels.data()));
  EXPECT_EQ(channel.GetCutoffRate(), c.cutoffRate);
  EXPECT_EQ(channel.GetMutualInformation(), c.mutualInformation);
  EXPECT_NEAR(channel.GetCutoffRate(), c.printedCutoffRate, 5e-6);
  EXPECT_NEAR(channel.GetMutualInformation(), c.printedMutualInformation, 5e-6);
}

// At 25 dB the crossover probability of the hard decision is 0 in single precision; its
// 0 * log2(0) terms count as 0.
INSTANTIATE_TEST_SUITE_P(
    Quantizers, ChannelQuantizedRates,
    testing::Values(
        QuantizerCase{
            "TwoLevelsZeroDb", 0.0f, {0.0f}, 0x1.83ac18p-2f, 0x1.348798p-1f, 0.37859, 0.60260},
        QuantizerCase{"ThreeLevelsZeroDb",
                      0.0f,
                      {-0.5f, 0.5f},
                      0x1.db43ccp-2f,
                      0x1.51a776p-1f,
                      0.46413,
                      0.65948},
        QuantizerCase{
            "TwoLevelsTwelveDb", 12.0f, {0.0f}, 0x1.ffdc1ep-1f, 0x1.fffff8p-1f, 0.99973, 0.9999998},
        QuantizerCase{"TwoLevelsTwentyFiveDb", 25.0f, {0.0f}, 1.0f, 1.0f, 1.0, 1.0}),
    [](const testing::TestParamInfo<QuantizerCase>& info) { return info.param.name; });

// The outer limit follows the highest threshold (5 at 0 dB); a lowest threshold below -5 must
// not turn interval 0 into a negative probability. The mass below -5 is about 1e-6, so the
// rates are those of the two-level quantiser at 0.
TEST(ChannelQuantizer, LowestThresholdBeyondOuterLimitGivesEmptyInterval) {
  CChannelAWGN_BPSK channel;
  channel.SetSeed(0);
  channel.SetEsN0(0.0f);
  const float thresholds[] = {-10.0f, 0.0f};
  const int32_t levels[] = {0, 1, 2};
  ASSERT_TRUE(channel.SetQuantizer(3, thresholds, levels));
  // The tolerance of 1e-4 leaves room for the mass of about 1e-6 that the empty interval drops.
  EXPECT_NEAR(channel.GetCutoffRate(), 0.37859, 1e-4);
  EXPECT_NEAR(channel.GetMutualInformation(), 0.60260, 1e-4);
}

TEST(ChannelQuantizer, WithoutTableRatesAreNanAndOutputUntouched) {
  CChannelAWGN_BPSK channel;
  channel.SetSeed(0);
  channel.SetEsN0(0.0f);
  EXPECT_TRUE(std::isnan(channel.GetCutoffRate()));
  EXPECT_TRUE(std::isnan(channel.GetMutualInformation()));
  float out = -7.0f;
  // -7 is not a level any table here uses, so any write to the output would show.
  channel.TransmitQuantized(&out);
  EXPECT_EQ(out, -7.0f);
}

struct RefusedTable {
  const char* name;
  int32_t levelCount;
  std::vector<float> thresholds;
};

class ChannelQuantizerRefusal : public testing::TestWithParam<RefusedTable> {};

TEST_P(ChannelQuantizerRefusal, LeavesTableUnchanged) {
  const RefusedTable& c = GetParam();
  CChannelAWGN_BPSK channel;
  channel.SetSeed(0);
  channel.SetEsN0(0.0f);
  const float threshold = 0.0f;
  const int32_t levels[2] = {0, 1};
  // A valid two-level table is set first; every refused call must return false and leave this
  // table in place, as the unchanged cutoff rate shows.
  ASSERT_TRUE(channel.SetQuantizer(2, &threshold, levels));
  // Seventy entries cover the largest refused count (65), so the levels array is never read past
  // its end.
  const std::vector<int32_t> newLevels(70, 5);
  EXPECT_FALSE(channel.SetQuantizer(c.levelCount, c.thresholds.data(), newLevels.data()));
  EXPECT_EQ(channel.GetCutoffRate(), 0x1.83ac18p-2f);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// Refused tables have fewer than 2 or more than 64 levels, thresholds that are not strictly
// ascending (equal ones included), or a NaN or infinite threshold.
INSTANTIATE_TEST_SUITE_P(
    Tables, ChannelQuantizerRefusal,
    testing::Values(RefusedTable{"NoLevels", 0, {}}, RefusedTable{"OneLevel", 1, {}},
                    RefusedTable{"NegativeCount", -3, {}},
                    RefusedTable{"SixtyFiveLevels", 65, std::vector<float>(64, 0.0f)},
                    RefusedTable{"EqualThresholds", 3, {0.5f, 0.5f}},
                    RefusedTable{"DescendingThresholds", 3, {0.5f, -0.5f}},
                    RefusedTable{"NanThreshold", 3, {-0.5f, kNan}},
                    RefusedTable{"InfiniteThreshold", 2, {kInf}},
                    RefusedTable{"MinusInfiniteThreshold", 3, {-kInf, 0.0f}}),
    [](const testing::TestParamInfo<RefusedTable>& info) { return info.param.name; });

TEST(ChannelQuantizer, AcceptsLargestTable) {
  std::vector<float> thresholds(63);
  for (size_t i = 0; i < thresholds.size(); ++i) {
    thresholds[i] = -3.1f + 0.1f * static_cast<float>(i);
  }
  const std::vector<int32_t> levels(64, 1);
  CChannelAWGN_BPSK channel;
  // 64 levels with 63 thresholds, stepping by 0.1 from -3.1, is the largest table accepted.
  EXPECT_TRUE(channel.SetQuantizer(64, thresholds.data(), levels.data()));
  // A null thresholds or levels pointer is refused even with a valid count.
  EXPECT_FALSE(channel.SetQuantizer(2, nullptr, levels.data()));
  EXPECT_FALSE(channel.SetQuantizer(2, thresholds.data(), nullptr));
}

// Received value of the first TransmitQuantized after seeding with 0 at 0 dB.
float FirstReceivedValue(float sigma) {
  CRandom rng;
  rng.Init(0);
  // One Gauss deviate scaled by sigma is added to -1 in double precision and then rounded to
  // float, giving the value y the boundary tests expect the channel to draw first.
  return static_cast<float>(rng.Gauss() * static_cast<double>(sigma) - 1);
}

struct BoundaryCase {
  const char* name;
  std::array<float, 3> offsets;  // thresholds relative to the received value y
  bool firstJustBelow;           // first threshold is the float just below y
  // `level` is the output TransmitQuantized must write.
  float level;
};

class ChannelQuantizedOutput : public testing::TestWithParam<BoundaryCase> {};

TEST_P(ChannelQuantizedOutput, ValueOnThresholdMapsToIntervalBelow) {
  const BoundaryCase& c = GetParam();
  CChannelAWGN_BPSK channel;
  channel.SetSeed(0);
  channel.SetEsN0(0.0f);
  const float y = FirstReceivedValue(channel.GetSigma());
  std::array<float, 3> thresholds{};
  for (size_t i = 0; i < thresholds.size(); ++i) {
    thresholds[i] = y + c.offsets[i];
  }
  if (c.firstJustBelow) {
    // The largest float below y puts y just above the first threshold, with no gap for rounding to
    // hide.
    thresholds[0] = std::nextafter(y, -kInf);
  }
  const int32_t levels[4] = {10, 20, 30, 40};
  ASSERT_TRUE(channel.SetQuantizer(4, thresholds.data(), levels));
  float out = 0.0f;
  channel.TransmitQuantized(&out);
  // A value equal to a threshold takes the level of the interval below it: y on the first
  // threshold gives 10, and y just above it gives 20.
  EXPECT_EQ(out, c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, ChannelQuantizedOutput,
    testing::Values(BoundaryCase{"EqualToFirst", {0.0f, 1.0f, 2.0f}, false, 10.0f},
                    BoundaryCase{"JustAboveFirst", {0.0f, 1.0f, 2.0f}, true, 20.0f},
                    BoundaryCase{"EqualToMiddle", {-1.0f, 0.0f, 1.0f}, false, 20.0f},
                    BoundaryCase{"EqualToLast", {-2.0f, -1.0f, 0.0f}, false, 30.0f},
                    BoundaryCase{"AboveAll", {-3.0f, -2.0f, -1.0f}, false, 40.0f}),
    [](const testing::TestParamInfo<BoundaryCase>& info) { return info.param.name; });

TEST(ChannelQuantizer, QuantizedOutputDrawsOneDeviateOfTheNoiseSequence) {
  const int32_t bits[2] = {0, 0};
  CChannelAWGN_BPSK reference;
  reference.SetSeed(8);
  reference.SetEsN0(1.0f);
  float expected[2] = {};
  reference.Transmit(bits, expected, 2);

  CChannelAWGN_BPSK channel;
  channel.SetSeed(8);
  channel.SetEsN0(1.0f);
  const float threshold = 0.0f;
  const int32_t levels[2] = {0, 1};
  ASSERT_TRUE(channel.SetQuantizer(2, &threshold, levels));
  float out = 0.0f;
  channel.TransmitQuantized(&out);
  float second = 0.0f;
  channel.Transmit(bits, &second, 1);
  // After one TransmitQuantized, a one-bit Transmit on the same seed must get the second value of
  // the two-bit reference. So quantising uses exactly one deviate of the noise sequence.
  EXPECT_EQ(second, expected[1]);
}

}  // namespace
