/*
 * Checks with fixed seeds that CRandom's output looks right in bulk. Uniform stays in [0, 1] with
 * mean and median near 0.5, and Gauss has mean 0 and variance 1.
 */
#include <gtest/gtest.h>

#include "random/CRandom.h"

namespace {

TEST(CRandomStatistics, UniformValuesCoverUnitIntervalEvenly) {
  CRandom rng;
  rng.Init(2024);
  constexpr int kDraws = 200000;
  double sum = 0.0;
  int lowerHalf = 0;
  for (int i = 0; i < kDraws; ++i) {
    const float u = rng.Uniform();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
    sum += u;
    lowerHalf += u < 0.5f ? 1 : 0;
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.003);
  EXPECT_NEAR(static_cast<double>(lowerHalf) / kDraws, 0.5, 0.005);
}

TEST(CRandomStatistics, GaussianDeviatesHaveUnitVariance) {
  CRandom rng;
  rng.Init(77);
  constexpr int kDraws = 200000;
  double sum = 0.0;
  double sumSquares = 0.0;
  int beyondTwoSigma = 0;
  for (int i = 0; i < kDraws; ++i) {
    const double g = rng.Gauss();
    sum += g;
    sumSquares += g * g;
    beyondTwoSigma += (g > 2.0 || g < -2.0) ? 1 : 0;
  }
  const double mean = sum / kDraws;
  EXPECT_NEAR(mean, 0.0, 0.01);
  // Variance is the mean of squares minus the squared mean.
  EXPECT_NEAR(sumSquares / kDraws - mean * mean, 1.0, 0.015);
  // About 4.55% of a standard normal lies more than two sigma from zero, on either side.
  EXPECT_NEAR(static_cast<double>(beyondTwoSigma) / kDraws, 0.0455, 0.003);
}

}  // namespace
