/*
 * Integrates single-precision integrands with the composite Simpson 3/8 rule, doubling the panels
 * until two passes agree, and builds the Gaussian densities and the upper normal tail on it. Every
 * abscissa is rounded to float before the integrand sees it.
 */
#include "numeric/Integration.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int32_t kFirstPanels = 8;
constexpr int32_t kMaxPanels = 16384;
constexpr double kRelativeTolerance = 1e-7;

}  // namespace

double Log2(float x) {
  const float decimal = static_cast<float>(std::log10(static_cast<double>(x)));
  return decimal / std::log10(2.0);
}

double GaussPdf(float x, float mean, float sigma) {
  const double d = static_cast<double>(x) - mean;
  // Equals 2·sigma², so exponent is -(x - mean)² / (2·sigma²).
  const double divisor = (static_cast<double>(sigma) + sigma) * sigma;
  const float exponent = static_cast<float>(-((d * d) / divisor));
  const float density = static_cast<float>(std::exp(static_cast<double>(exponent)));
  return density / (std::sqrt(kTwoPi) * sigma);
}

double NormPdf(float x, float /*p1*/, float /*p2*/) {
  const float exponent = static_cast<float>(-static_cast<double>(x) * x * 0.5);
  const float density = static_cast<float>(std::exp(static_cast<double>(exponent)));
  return density / std::sqrt(kTwoPi);
}

// h spans a third of a panel; each panel adds its two inner points to s1 (weight 3) and its right
// end to s2 (weight 2).
double Simpson38(float a, float b, int32_t n, float p1, float p2, TIntegrand f) {
  const double h = (static_cast<double>(b) - a) / (3 * n);
  double x = a + h;
  double s1 = 0.0;
  double s2 = 0.0;
  for (int32_t panel = 0; panel < n; ++panel) {
    s1 += f(static_cast<float>(x), p1, p2);
    x += h;
    s1 += f(static_cast<float>(x), p1, p2);
    x += h;
    s2 += f(static_cast<float>(x), p1, p2);
    x += h;
  }
  const double fa = f(a, p1, p2);
  const double fb = f(b, p1, p2);
  // The last panel's right end is b, so s2 already holds f(b) once; adding fa - fb leaves the
  // rule's fa + fb with weight 1 each.
  return (((3.0 * s1) + (fa - fb)) + 2.0 * s2) * (3.0 * h) * 0.125;
}

double Integrate(float a, float b, float p1, float p2, TIntegrand f) {
  int32_t n = kFirstPanels;
  double previous = Simpson38(a, b, n, p1, p2, f);
  for (;;) {
    n *= 2;
    const double current = Simpson38(a, b, n, p1, p2, f);
    const double change = std::fabs((current - previous) / current);
    // The negated test also stops on a NaN change. n runs 16, 32, ... 16384, so at most eleven
    // refinements.
    if (!(change > kRelativeTolerance) || n >= kMaxPanels) {
      return current;
    }
    previous = current;
  }
}

// For x > 0, Q = 0.5 - ∫₀ˣ φ; for x < 0, Q = 0.5 + ∫ₓ⁰ φ.
double QFunction(double x) {
  if (x > 0.0) {
    return 0.5 - Integrate(0.0f, static_cast<float>(x), 1.0f, 1.0f, NormPdf);
  }
  if (x < 0.0) {
    return Integrate(static_cast<float>(x), 0.0f, 1.0f, 1.0f, NormPdf) + 0.5;
  }
  return 0.5;
}
