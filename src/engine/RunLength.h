#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "engine/TWork.h"

// How much work one run of blocks holds: long enough that handing it out and taking its result
// cost little beside it, short enough that the end of a point, where the last runs are waited
// for, comes soon after the last block is handed out.
constexpr std::chrono::nanoseconds kRunWork = std::chrono::milliseconds(75);

// A worker's speed: nanoseconds per block, a moving mean of its latest runs.
class TSpeed {
 public:
  bool Known() const { return NanosPerBlock > 0; }
  int64_t PerBlock() const { return NanosPerBlock; }
  void Add(int64_t nanoseconds, int64_t blocks) {
    if (blocks <= 0) return;
    const int64_t measured = std::max<int64_t>(1, nanoseconds / blocks);
    NanosPerBlock = Known() ? (3 * NanosPerBlock + measured) / 4 : measured;
  }

 private:
  int64_t NanosPerBlock = 0;
};

// The blocks of a run for a worker of that speed: one until its speed is known.
inline int64_t RunLength(const TSpeed& speed) {
  if (!speed.Known()) return 1;
  return std::clamp<int64_t>(kRunWork.count() / speed.PerBlock(), 1, TWork::kMaxRunBlocks);
}
