#pragma once

#include <algorithm>
#include <cstdint>

// Blocks a point may start: enough to reach `volume` information bits. The one other limit is
// the 64-bit counters' own, about 1.4e14 blocks of 64,800 code bits (millennia of decoding).
inline int64_t BlocksOfVolume(int64_t volume, int32_t dataLength, int32_t codeLength) {
  if (volume <= 0) return 0;
  const int64_t byVolume = volume / dataLength + (volume % dataLength != 0 ? 1 : 0);
  return std::min(byVolume, INT64_MAX / std::max(dataLength, codeLength));
}
