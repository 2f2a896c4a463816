/*
 * Defines scalar Phi and the once-rounded add and subtract that the check-node rules build on.
 */
#include "checknode/CheckNodeArithmetic.h"

#include <cmath>

namespace checknode {

double Phi(float x) {
  const float m = std::fabs(x);
  if (m < kLowerThreshold) return kUpperClamp;
  if (m > kUpperThreshold) return kLowerClamp;
  // Phi(1) = ln(3.718 / 1.718), about 0.772; the lower clamp keeps e - 1 from reaching zero.
  const double e = std::exp(static_cast<double>(m));
  return std::log(e + 1.0) - std::log(e - 1.0);
}

float AddPhi(float sum, float value) {
  if (value == 0.0f) return sum;
  return static_cast<float>(static_cast<double>(std::fabs(sum)) + Phi(value));
}

float SubtractPhi(float total, float value) {
  if (value == 0.0f) return total;
  return static_cast<float>(static_cast<double>(std::fabs(total)) - Phi(value));
}

}  // namespace checknode
