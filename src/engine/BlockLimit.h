#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

// Blocks a point may start: enough to reach `volume` information bits, but never so many that a
// 32-bit counter (information bits or code bits) would overflow.
inline int32_t BlockLimit(int32_t volume, int32_t dataLength, int32_t codeLength) {
  if (volume <= 0) return 0;
  const int64_t byVolume = (static_cast<int64_t>(volume) + dataLength - 1) / dataLength;
  const int64_t byCounters = INT32_MAX / std::max(dataLength, codeLength);
  return static_cast<int32_t>(std::min(byVolume, byCounters));
}
