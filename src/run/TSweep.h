#pragma once

#include "run/TParameters.h"

// The points of the Eb/N0 sweep: Eb/N0 from EbN0_low, grown by EbN0_step (added in double
// precision, rounded to single) while it is at most EbN0_high; a step that does not advance
// Eb/N0 ends the sweep after its point, which would otherwise repeat for ever. Es/N0 = Eb/N0 +
// 10 log10(code rate), with the logarithm rounded to single precision and the sum to single.
class TSweep {
 public:
  TSweep(const TParameters& params, float codeRate);

  bool Done() const { return Ended; }
  float EbN0() const { return EbN0Value; }
  float EsN0() const;
  void Advance();

 private:
  float Step;
  float High;
  double RateTerm;
  float EbN0Value;
  bool Ended;
};
