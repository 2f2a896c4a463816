/*
 * Advance moves Eb/N0 and the end flag on together; EsN0 adds to the current Eb/N0 the rate term
 * fixed at construction.
 */
#include "run/TSweep.h"

#include <cmath>

TSweep::TSweep(const TParameters& params, float codeRate)
    : Step(params.EbN0_step),
      High(params.EbN0_high),
      RateTerm(10.0 * static_cast<double>(static_cast<float>(std::log10(codeRate)))),
      EbN0Value(params.EbN0_low),
      Ended(!(params.EbN0_low <= params.EbN0_high)) {}

float TSweep::EsN0() const {
  return static_cast<float>(static_cast<double>(EbN0Value) + RateTerm);
}

void TSweep::Advance() {
  const float next = static_cast<float>(static_cast<double>(Step) + static_cast<double>(EbN0Value));
  // From 0 by 0.5 up to 1, the points are 0, 0.5 and 1; then next is 1.5, above High, and the
  // sweep ends.
  Ended = !(next > EbN0Value) || !(next <= High);
  EbN0Value = next;
}
