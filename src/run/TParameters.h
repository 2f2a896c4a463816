#pragma once

#include <cstdint>

// The eight values of a run, in the order of the lines of param.dat. Each holds its default
// until a line of the file sets it.
struct TParameters {
  float EbN0_low = 1.0f;     // Eb/N0 of the first point of the sweep, dB
  float EbN0_high = 3.5f;    // a point is run while its Eb/N0 is at most this, dB
  float EbN0_step = 0.1f;    // increase of Eb/N0 from one point to the next, dB
  int64_t volume = 500000;   // information bits per point
  int32_t maxBlockErr = 20;  // block errors that end a point
  int32_t kst = 0;           // seed of the channel noise
  int32_t showStep = 250;    // blocks between progress reports
  int32_t iter = 50;         // maximum decoder iterations
};
