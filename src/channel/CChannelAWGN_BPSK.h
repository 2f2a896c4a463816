#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "channel/CChannel.h"

// BPSK (bit 0 -> -1, bit 1 -> +1, symbol energy 1) over additive white Gaussian noise.
class CChannelAWGN_BPSK : public CChannel {
 public:
  static constexpr int32_t kMaxLevels = 64;

  CChannelAWGN_BPSK();
  ~CChannelAWGN_BPSK() override = default;

  float FindEsN0(double targetErrorRate) override;
  double GetBitErrorRate(float esN0) override;
  double GetSymbolErrorRate(float esN0) override;
  // Both return NaN until a quantiser is set.
  float GetCutoffRate() override;
  float GetMutualInformation() override;
  void TransmitScaled(const int32_t* bits, float* out, int32_t count) override;
  void Transmit(const int32_t* bits, float* llr, int32_t count) override;
  // Draws nothing and leaves out unchanged until a quantiser is set.
  void TransmitQuantized(float* out) override;
  void PrintParams(FILE* stream) override;
  bool Init() override;

  // Sets the output quantiser: levelCount - 1 thresholds and levelCount output levels. A value
  // equal to a threshold belongs to the interval below it. Refuses (false, table unchanged)
  // unless 2 <= levelCount <= 64 and the thresholds are finite and strictly ascending.
  bool SetQuantizer(int32_t levelCount, const float* thresholds, const int32_t* levels);

 protected:
  float Thresholds[kMaxLevels] = {};
  int32_t Levels[kMaxLevels] = {};
  int32_t LevelCount = 0;

 private:
  std::vector<float> Noise;  // the deviates of the last transmission, one per bit
  // The next count deviates of the generator, one per bit, in Noise; null for no bits.
  const float* DrawNoise(int32_t count);
  // Outer integration limit: the tails beyond -L and +L are dropped.
  float OuterLimit() const;
  // Interval visited at position k of the sums: inner intervals ascending, then the two outer.
  int32_t IntervalAt(int32_t k) const;
  // P(interval j | symbol -1) and P(interval j | symbol +1) for every interval.
  void IntervalProbabilities(double* givenMinus, double* givenPlus) const;
};
