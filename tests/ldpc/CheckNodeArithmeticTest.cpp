/*
 * Tests the decoder's Phi function and the two check-node helpers built on it. Phi clamps near
 * zero and past 32, is even, and is its own inverse. AddPhi and SubtractPhi add or subtract a Phi
 * term to or from the magnitude of a running sum, rounding to float only once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "code/TLDPCBlockDecoder.h"

namespace {

using D = TLDPCBlockDecoder;

TEST(Phi, ClampsAtTheThresholds) {
  // Zero of either sign, and anything below 2^-46, gives the upper clamp 32; 32.5 and above,
  // infinity included, gives the lower clamp 2^-45.
  EXPECT_EQ(D::Phi(0.0f), 32.0);
  EXPECT_EQ(D::Phi(-0.0f), 32.0);
  EXPECT_EQ(D::Phi(0x1p-46f), 32.0);
  EXPECT_EQ(D::Phi(32.5f), 0x1p-45);
  EXPECT_EQ(D::Phi(1000.0f), 0x1p-45);
  EXPECT_EQ(D::Phi(INFINITY), 0x1p-45);
  // The thresholds themselves go through the formula.
  EXPECT_NEAR(D::Phi(0x1p-45f), 46 * std::log(2.0), 1e-9);
  EXPECT_LT(D::Phi(0x1p-45f), 32.0);
  // Of the order of 2^-45: the difference of two logarithms near 32 is a few ulps of 32.
  EXPECT_GT(D::Phi(32.0f), 0.0);
  EXPECT_LT(D::Phi(32.0f), 0x1p-44);
  EXPECT_TRUE(std::isnan(D::Phi(NAN)));
}

TEST(Phi, IsEvenAndItsOwnInverse) {
  for (float x : {0.001f, 0.1f, 0.5f, 1.0f, 2.5f, 7.0f, 20.0f}) {
    EXPECT_EQ(D::Phi(-x), D::Phi(x)) << x;
    const double twice = D::Phi(static_cast<float>(D::Phi(x)));
    EXPECT_NEAR(twice / x, 1.0, 3e-7) << x;
  }
  // These values fit Phi(x) = -ln tanh(|x|/2): tanh(ln 3 / 2) = (3 - 1) / (3 + 1) = 1/2, so Phi(ln
  // 3) = -ln(1/2) = ln 2.
  EXPECT_EQ(static_cast<float>(D::Phi(static_cast<float>(std::log(3.0)))),
            static_cast<float>(std::log(2.0)));
}

TEST(CombiningOperations, ZeroValueLeavesFirstArgumentUnchanged) {
  EXPECT_EQ(D::AddPhi(-3.0f, 0.0f), -3.0f);
  EXPECT_EQ(D::AddPhi(-3.0f, -0.0f), -3.0f);
  EXPECT_EQ(D::SubtractPhi(-2.0f, 0.0f), -2.0f);
  EXPECT_TRUE(std::signbit(D::SubtractPhi(-0.0f, 0.0f)));
}

TEST(CombiningOperations, SignOfSumDroppedAndNegativeDifferencesPassedOn) {
  EXPECT_EQ(D::AddPhi(-3.0f, 1.0f), static_cast<float>(3.0 + D::Phi(1.0f)));
  // 3 + Phi(1) ≈ 3 + 0.772, and 0.5 - 0.772 = -0.272 keeps its negative sign; the sign of the
  // first argument is ignored in both.
  EXPECT_NEAR(D::AddPhi(-3.0f, 1.0f), 3.772, 1e-3);
  EXPECT_NEAR(D::SubtractPhi(0.5f, 1.0f), -0.272, 1e-3);
  EXPECT_EQ(D::SubtractPhi(-0.5f, 1.0f), D::SubtractPhi(0.5f, 1.0f));
  // Phi(30) is far below half an ulp of 1.0f, so the sum rounds back to 1.
  EXPECT_EQ(D::AddPhi(1.0f, 30.0f), 1.0f);
}

// The double-precision Phi term is added before the single rounding: rounding the term first
// would give another float for these arguments.
TEST(CombiningOperations, RoundOnceAfterTheDoubleOperation) {
  int differing = 0;
  for (float sum = 0.25f; sum < 8.0f; sum += 0.37f) {
    for (float value = 0.05f; value < 6.0f; value += 0.113f) {
      const double term = D::Phi(value);
      const float once = static_cast<float>(static_cast<double>(sum) + term);
      const float twice = static_cast<float>(static_cast<double>(sum) + static_cast<float>(term));
      EXPECT_EQ(D::AddPhi(sum, value), once);
      EXPECT_EQ(D::SubtractPhi(sum, value), static_cast<float>(static_cast<double>(sum) - term));
      differing += once != twice;
    }
  }
  // At least one pair must round differently, or the checks above could not tell one rounding from
  // two.
  EXPECT_GT(differing, 0);
}

}  // namespace
