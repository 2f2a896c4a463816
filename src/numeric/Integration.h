#pragma once

#include <cstdint>

// Integrand: abscissa x and two parameters passed through unchanged by the integration.
using TIntegrand = double (*)(float x, float p1, float p2);

// Base-2 logarithm; the decimal logarithm is rounded to single precision first.
double Log2(float x);
// Gaussian density with the given mean and standard deviation at x.
double GaussPdf(float x, float mean, float sigma);
// Standard normal density at x; p1 and p2 are ignored.
double NormPdf(float x, float p1, float p2);
// One pass of the composite Simpson 3/8 rule over [a, b] with n panels (3n sub-intervals).
double Simpson38(float a, float b, int32_t n, float p1, float p2, TIntegrand f);
// Simpson 3/8 integral refined by doubling the panels (8 .. 16384) until the relative change
// between two passes is at most 1e-7.
double Integrate(float a, float b, float p1, float p2, TIntegrand f);
// Probability that a standard normal variable exceeds x.
double QFunction(double x);
