#pragma once

#include <cstdint>

#include "code/DvbS2Codes.h"

// The values of a run: the eight lines of param.dat in their order, then the code its optional
// ninth line names. Each holds its default until a line of the file sets it.
struct TParameters {
  float EbN0_low = 1.0f;     // Eb/N0 of the first point of the sweep, dB
  float EbN0_high = 3.5f;    // a point is run while its Eb/N0 is at most this, dB
  float EbN0_step = 0.1f;    // increase of Eb/N0 from one point to the next, dB
  int64_t volume = 500000;   // information bits per point
  int32_t maxBlockErr = 20;  // block errors that end a point
  int32_t kst = 0;           // seed of the channel noise
  int32_t showStep = 250;    // blocks between progress reports
  int32_t iter = 50;         // maximum decoder iterations
  // The code, as its index in kDvbS2Codes: an index, not a pointer, so that the parameters travel
  // between the processes of a run as their bytes.
  int32_t Code = kDefaultDvbS2CodeIndex;

  const TDvbS2Code& ChosenCode() const { return kDvbS2Codes[Code]; }
};
