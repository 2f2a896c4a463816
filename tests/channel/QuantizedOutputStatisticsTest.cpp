/*
 * Draws 200000 hard decisions at 0 dB with threshold 0 and levels 0 and 1. It checks that the
 * fraction of 1s stays within 0.003 of the analytic symbol error rate.
 */
#include <gtest/gtest.h>

#include "channel/CChannelAWGN_BPSK.h"

namespace {

TEST(QuantizedOutputStatistics, HardDecisionErrorRateMatchesSymbolErrorRate) {
  CChannelAWGN_BPSK channel;
  channel.SetSeed(11);
  channel.SetEsN0(0.0f);
  const float threshold = 0.0f;
  const int32_t levels[2] = {0, 1};
  ASSERT_TRUE(channel.SetQuantizer(2, &threshold, levels));
  constexpr int kSamples = 200000;
  double sum = 0.0;
  for (int i = 0; i < kSamples; ++i) {
    float out = -1.0f;
    channel.TransmitQuantized(&out);
    ASSERT_TRUE(out == 0.0f || out == 1.0f);
    sum += out;
  }
  EXPECT_NEAR(sum / kSamples, channel.GetSymbolErrorRate(0.0f), 0.003);
}

}  // namespace
