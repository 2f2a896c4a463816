/*
 * Tests the numeric integration helpers both by their values and by how often the integrand is
 * called. The recording wrappers append each abscissa to a shared global, which each test clears
 * first. The number of recorded points therefore shows how many refining passes Integrate made,
 * and Evaluations turns a pass count into that total. QFunction is tied to Integrate by rebuilding
 * its value from the same integral.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numeric/Integration.h"

namespace {

std::vector<float> gAbscissae;

double RecordingNormPdf(float x, float p1, float p2) {
  gAbscissae.push_back(x);
  return NormPdf(x, p1, p2);
}

double RecordingGaussPdf(float x, float mean, float sigma) {
  gAbscissae.push_back(x);
  return GaussPdf(x, mean, sigma);
}

// Evaluations of a pass with n panels: 3n + 2.
int Evaluations(int passes) {
  int total = 0;
  // Panels start at 8 and double each pass, so two passes give 26 + 50 = 76 evaluations.
  for (int pass = 0, n = 8; pass < passes; ++pass, n *= 2) {
    total += 3 * n + 2;
  }
  return total;
}

TEST(Log2, RoundsDecimalLogarithmToSinglePrecision) {
  EXPECT_EQ(Log2(1.0f), 0.0);
  // Log2(2) exceeds 1 by about 4.8e-8, and Log2(0.5) is exactly its negative.
  EXPECT_EQ(Log2(2.0f), 0x1.000000cc53643p+0);
  EXPECT_EQ(Log2(0.5f), -0x1.000000cc53643p+0);
  EXPECT_NEAR(Log2(2.0f), 1.0000000476, 1e-10);
  EXPECT_NEAR(Log2(8.0f), 3.0000000437, 1e-10);
}

TEST(Densities, PeakAndTailValues) {
  const double peak = 0x1.9884533d43651p-2;
  // NormPdf gives the standard peak whatever its second and third arguments are.
  EXPECT_EQ(NormPdf(0.0f, 0.0f, 0.0f), peak);
  EXPECT_EQ(NormPdf(0.0f, -3.0f, 42.0f), peak);
  EXPECT_EQ(GaussPdf(0.3f, 0.3f, 1.0f), peak);
  EXPECT_NEAR(peak, 0.39894228, 5e-9);

  EXPECT_EQ(GaussPdf(0.0f, 1.0f, 0.5f), 0x1.ba4b430ed1402p-4);
  EXPECT_NEAR(GaussPdf(0.0f, 1.0f, 0.5f), 0.10798193, 5e-9);
  EXPECT_EQ(GaussPdf(1.0f, 0.0f, 0.5f), GaussPdf(0.0f, 1.0f, 0.5f));
}

TEST(Simpson38, EvaluatesInteriorPointsThenExactEnds) {
  gAbscissae.clear();
  Simpson38(0.0f, 1.0f, 8, 1.0f, 1.0f, RecordingNormPdf);
  // With eight panels, the 24 interior points come first, spaced 1/24 apart starting at 1/24, and
  // then the two exact ends.
  ASSERT_EQ(gAbscissae.size(), 26u);
  EXPECT_FLOAT_EQ(gAbscissae.front(), 1.0f / 24.0f);
  EXPECT_NEAR(gAbscissae[23], 1.0f, 1e-6f);
  EXPECT_EQ(gAbscissae[24], 0.0f);
  EXPECT_EQ(gAbscissae[25], 1.0f);
}

TEST(Integrate, EmptyIntervalGivesZeroAfterTwoPasses) {
  gAbscissae.clear();
  // Even a zero-width interval costs two passes, which is 76 evaluations.
  EXPECT_EQ(Integrate(0.75f, 0.75f, 1.0f, 1.0f, RecordingNormPdf), 0.0);
  EXPECT_EQ(gAbscissae.size(), static_cast<size_t>(Evaluations(2)));
}

TEST(Integrate, GaussianMassOverWideIntervalAfterFourPasses) {
  gAbscissae.clear();
  const double mass = Integrate(-10.0f, 10.0f, 1.0f, 1.0f, RecordingGaussPdf);
  EXPECT_EQ(mass, 0x1.0000001d2c443p+0);
  EXPECT_NEAR(mass, 1.00000001, 5e-9);
  EXPECT_EQ(gAbscissae.size(), static_cast<size_t>(Evaluations(4)));
}

TEST(Integrate, StopsAtPanelCapWhenChangeStaysLarge) {
  gAbscissae.clear();
  // Near 0, 1/x keeps the change between passes large, so only the cap ends the run: twelve
  // passes, 24 × 4095 + 24 = 98304 evaluations.
  const double value = Integrate(-1.0f, 1.0f, 0.0f, 0.0f, [](float x, float, float) -> double {
    gAbscissae.push_back(x);
    return x > 0.0f ? 1.0 / x : 0.0;
  });
  EXPECT_TRUE(std::isfinite(value));
  EXPECT_EQ(gAbscissae.size(), static_cast<size_t>(Evaluations(12)));
}

struct QCase {
  const char* name;
  double x;
  double exact;
  double printed;
  int passes;
};

class QFunctionValues : public testing::TestWithParam<QCase> {};

TEST_P(QFunctionValues, MatchesTailProbabilityAndPassCount) {
  const QCase& c = GetParam();
  EXPECT_EQ(QFunction(c.x), c.exact);
  EXPECT_NEAR(QFunction(c.x), c.printed, std::fabs(c.printed) * 1e-7);

  const float bound = static_cast<float>(c.x);
  gAbscissae.clear();
  // The integral always runs from the lower bound to the higher one, so Q(x) is 0.5 minus it for x
  // > 0 and 0.5 plus it for x < 0, bit for bit.
  const double integral = c.x > 0 ? Integrate(0.0f, bound, 1.0f, 1.0f, RecordingNormPdf)
                                  : Integrate(bound, 0.0f, 1.0f, 1.0f, RecordingNormPdf);
  EXPECT_EQ(gAbscissae.size(), static_cast<size_t>(Evaluations(c.passes)));
  EXPECT_EQ(QFunction(c.x), c.x > 0 ? 0.5 - integral : integral + 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Points, QFunctionValues,
    testing::Values(QCase{"One", 1.0, 0x1.44ed0bc0d8c7cp-3, 0.15865525, 2},
                    QCase{"MinusOne", -1.0, 0x1.aec4bd0fc9ce2p-1, 0.84134475, 2},
                    QCase{"Two", 2.0, 0x1.74bcfb32b0540p-6, 0.022750135, 3},
                    QCase{"Three", 3.0, 0x1.61de367687a00p-10, 0.0013498994, 3},
                    QCase{"Five", 5.0, 0x1.39d8738200000p-22, 2.922914e-7, 2}),
    [](const testing::TestParamInfo<QCase>& info) { return info.param.name; });

TEST(QFunction, ZeroAndNanGiveOneHalf) {
  EXPECT_EQ(QFunction(0.0), 0.5);
  EXPECT_EQ(QFunction(-0.0), 0.5);
  EXPECT_EQ(QFunction(std::numeric_limits<double>::quiet_NaN()), 0.5);
}

}  // namespace
