/*
 * Models BPSK over additive white Gaussian noise. It provides closed-form error rates, a bisection
 * for Es/N0, information measures of the quantised output, and transmission that draws Gaussian
 * deviates from the base class's generator and scales them by Sigma. The quantiser measures share
 * one path: OuterLimit bounds the integration, IntervalProbabilities integrates each symbol's
 * density over each interval, and IntervalAt orders the sums. SetQuantizer must succeed before the
 * quantised calls give results.
 */
#include "channel/CChannelAWGN_BPSK.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/Integration.h"
#include "random/GaussDeviates.h"

namespace {

// 34 dB halved 16 times is about 0.0005, the first width at most 0.001, so FindEsN0 makes 16
// error-rate evaluations inside the loop.
constexpr float kBisectionLow = -20.0f;
constexpr float kBisectionHigh = 14.0f;
constexpr float kBisectionWidth = 0.001f;
constexpr double kTailDensity = 1e-6;

}  // namespace

CChannelAWGN_BPSK::CChannelAWGN_BPSK() = default;

// Relies on the error rate falling as Es/N0 rises. A target never reached inside the range returns
// a value near one end, e.g. near 14 dB for a target below the rate at 14 dB.
float CChannelAWGN_BPSK::FindEsN0(double targetErrorRate) {
  float hi = kBisectionHigh;
  float lo = kBisectionLow;
  do {
    const float mid = static_cast<float>((static_cast<double>(hi) + lo) * 0.5);
    const double errorRate = GetSymbolErrorRate(mid);
    if (errorRate < targetErrorRate) {
      hi = mid;
    } else {
      lo = mid;
    }
  } while (static_cast<double>(hi) - lo > kBisectionWidth);
  return static_cast<float>((static_cast<double>(hi) + lo) * 0.5);
}

double CChannelAWGN_BPSK::GetBitErrorRate(float esN0) {
  return GetSymbolErrorRate(esN0);
}

double CChannelAWGN_BPSK::GetSymbolErrorRate(float esN0) {
  const double p = std::pow(10.0, esN0 / 10.0);
  return QFunction(std::sqrt(2.0 * p));
}

// Sums, in float, the squared mean of the two square-root probabilities of each interval. Fully
// separated outputs give 1/4 + 1/4 = 1/2 and a rate of 1; identical conditional distributions give
// a sum of 1 and a rate of 0.
float CChannelAWGN_BPSK::GetCutoffRate() {
  if (LevelCount == 0) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  double givenMinus[kMaxLevels];
  double givenPlus[kMaxLevels];
  IntervalProbabilities(givenMinus, givenPlus);
  float sum = 0.0f;
  for (int32_t k = 0; k < LevelCount; ++k) {
    const int32_t j = IntervalAt(k);
    const double a = std::sqrt(givenMinus[j]);
    const double b = std::sqrt(givenPlus[j]);
    const float c = static_cast<float>((b + a) * 0.5);
    sum = static_cast<float>(sum + static_cast<double>(c) * c);
  }
  return static_cast<float>(-Log2(sum));
}

float CChannelAWGN_BPSK::GetMutualInformation() {
  if (LevelCount == 0) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  double givenMinus[kMaxLevels];
  double givenPlus[kMaxLevels];
  IntervalProbabilities(givenMinus, givenPlus);
  float output[kMaxLevels];
  for (int32_t j = 0; j < LevelCount; ++j) {
    output[j] = static_cast<float>((givenMinus[j] + givenPlus[j]) * 0.5);
  }
  const double* const bySymbol[] = {givenMinus, givenPlus};
  float sum = 0.0f;
  for (int32_t k = 0; k < LevelCount; ++k) {
    const int32_t j = IntervalAt(k);
    for (const double* given : bySymbol) {
      const float t = static_cast<float>(given[j]);
      if (t == 0.0f) {
        continue;  // 0 * log2(0) counts as 0
      }
      const float ratio = static_cast<float>(static_cast<double>(t) / output[j]);
      sum = static_cast<float>(sum + t * Log2(ratio));
    }
  }
  // Averages over the two inputs; with fully separated outputs each ratio is 2, the sum is 2 and
  // the result 1 bit.
  return static_cast<float>(sum * 0.5);
}

// The buffer only grows, so the returned pointer stays valid until a later call asks for more
// bits.
const float* CChannelAWGN_BPSK::DrawNoise(int32_t count) {
  if (count <= 0) {
    return nullptr;
  }
  if (Noise.size() < static_cast<size_t>(count)) {
    Noise.resize(count);
  }
  GaussDeviates(*Rng, Noise.data(), count);
  return Noise.data();
}

void CChannelAWGN_BPSK::TransmitScaled(const int32_t* bits, float* out, int32_t count) {
  const float* noise = DrawNoise(count);
  const double sigma = Sigma;
  const double scale = 7 * static_cast<double>(LlrScale);
  for (int32_t i = 0; i < count; ++i) {
    const double r = noise[i] * sigma + (2 * bits[i] - 1);
    out[i] = static_cast<float>(r * scale);
  }
}

void CChannelAWGN_BPSK::Transmit(const int32_t* bits, float* llr, int32_t count) {
  const float* noise = DrawNoise(count);
  const double sigma = Sigma;
  for (int32_t i = 0; i < count; ++i) {
    // y is rounded to float before the LLR 2y/sigma^2 is formed; with sigma 0.8 and y = 1 it is
    // 3.125.
    const double y = static_cast<float>(noise[i] * sigma + (2 * bits[i] - 1));
    llr[i] = static_cast<float>(((y + y) / sigma) / sigma);
  }
}

// Sends bit 0 as -1, and a value equal to a threshold stays in the lower interval: with thresholds
// -0.5 and 0.5, y = -0.7 gives Levels[0], y = 0.5 Levels[1] and y = 0.9 Levels[2].
void CChannelAWGN_BPSK::TransmitQuantized(float* out) {
  if (LevelCount == 0) {
    return;
  }
  const float y = static_cast<float>(Rng->Gauss() * static_cast<double>(Sigma) - 1);
  int32_t i = 0;
  while (i < LevelCount - 1 && Thresholds[i] < y) {
    ++i;
  }
  *out = static_cast<float>(Levels[i]);
}

void CChannelAWGN_BPSK::PrintParams(FILE* stream) {
  CChannel::PrintParams(stream);
  std::fprintf(stream,
               "\xCA\xE0\xED\xE0\xEB \xF1 \xE0\xE4\xE4\xE8\xF2\xE8\xE2\xED\xFB\xEC "
               "\xE1\xE5\xEB\xFB\xEC \xE3\xE0\xF3\xF1\xF1\xEE\xE2\xF1\xEA\xE8\xEC "
               "\xF8\xF3\xEC\xEE\xEC \xE8 \xE4\xE2\xEE\xE8\xF7\xED\xEE\xE9 "
               "\xF4\xE0\xE7\xEE\xE2\xEE\xE9 \xEC\xEE\xE4\xF3\xEB\xFF\xF6\xE8\xE5\xE9\n");
}

bool CChannelAWGN_BPSK::Init() {
  CChannel::Init();
  return true;
}

bool CChannelAWGN_BPSK::SetQuantizer(int32_t levelCount, const float* thresholds,
                                     const int32_t* levels) {
  if (levelCount < 2 || levelCount > kMaxLevels || thresholds == nullptr || levels == nullptr) {
    return false;
  }
  // Every threshold is checked before any is copied, so a refusal changes nothing; the levels
  // themselves are not checked.
  for (int32_t i = 0; i < levelCount - 1; ++i) {
    if (!std::isfinite(thresholds[i]) || (i > 0 && !(thresholds[i - 1] < thresholds[i]))) {
      return false;
    }
  }
  for (int32_t i = 0; i < levelCount - 1; ++i) {
    Thresholds[i] = thresholds[i];
  }
  for (int32_t i = 0; i < levelCount; ++i) {
    Levels[i] = levels[i];
  }
  LevelCount = levelCount;
  return true;
}

// Steps up by 1 from one above the highest threshold until GaussPdf for mean 1 and Sigma falls to
// kTailDensity; needs LevelCount of at least 2.
float CChannelAWGN_BPSK::OuterLimit() const {
  float limit = static_cast<float>(Thresholds[LevelCount - 2] + 1.0);
  while (std::fabs(GaussPdf(limit, 1.0f, Sigma)) > kTailDensity) {
    limit = static_cast<float>(limit + 1.0);
  }
  return limit;
}

// With four levels, k = 0, 1, 2, 3 visit intervals 1, 2, 0, 3.
int32_t CChannelAWGN_BPSK::IntervalAt(int32_t k) const {
  if (k < LevelCount - 2) {
    return k + 1;
  }
  return k == LevelCount - 2 ? 0 : LevelCount - 1;
}

// Interval j spans Thresholds[j - 1] to Thresholds[j], with the outer ends closed at minus and
// plus the limit; both symbols' densities are integrated over each interval.
void CChannelAWGN_BPSK::IntervalProbabilities(double* givenMinus, double* givenPlus) const {
  const float limit = OuterLimit();
  for (int32_t j = 0; j < LevelCount; ++j) {
    // The mass beyond -limit is dropped: a lowest threshold below -limit leaves interval 0
    // empty instead of integrating it backwards into a negative probability.
    const float lower = j == 0 ? std::min(-limit, Thresholds[0]) : Thresholds[j - 1];
    const float upper = j == LevelCount - 1 ? limit : Thresholds[j];
    givenMinus[j] = Integrate(lower, upper, -1.0f, Sigma, GaussPdf);
    givenPlus[j] = Integrate(lower, upper, 1.0f, Sigma, GaussPdf);
  }
}
