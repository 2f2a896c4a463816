#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "engine/TWork.h"

// How much work one run of blocks holds: long enough that handing it out and taking its result
// cost little beside it, short enough that the end of a point, where the last runs are waited
// for, comes soon after the last block is handed out.
constexpr std::chrono::nanoseconds kRunWork = std::chrono::milliseconds(100);

// The work of a run when `processes` processes with `threads` worker threads in all share the
// work: kRunWork, and longer in a large job, 0.1 ms a process and 4 us a thread, so that the
// coordinator takes at most about 4 / 0.1 ms = 40,000 messages a second (each process batches
// its results, see WorkerGap) and 1 / 4 us = 250,000 runs a second, however large the job.
inline std::chrono::nanoseconds RunWork(int64_t processes, int64_t threads) {
  using std::chrono::microseconds;
  return std::max({kRunWork, std::chrono::nanoseconds(processes * microseconds(100)),
                   std::chrono::nanoseconds(threads * microseconds(4))});
}

// Runs a thread of another process holds: the one it works on and two in reserve.
constexpr int32_t kRunsPerThread = 3;

// The least time between two wakings of the coordinator and of a worker process: what arrives
// in between is taken at once. A worker's result reaches the coordinator, and the answering work
// comes back, within a coordinator's gap and two of a worker's, a run and a half: the two runs in
// reserve last longer, so no thread runs dry, while the coordinator wakes at most once a run's
// time and a worker sends at most four messages in that time.
inline std::chrono::nanoseconds CoordinatorGap(std::chrono::nanoseconds runWork) {
  return runWork;
}
inline std::chrono::nanoseconds WorkerGap(std::chrono::nanoseconds runWork) {
  return runWork / 4;
}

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

// The blocks of a run of `work` for a worker of that speed: one until its speed is known.
inline int64_t RunLength(const TSpeed& speed, std::chrono::nanoseconds work = kRunWork) {
  if (!speed.Known()) return 1;
  return std::clamp<int64_t>(work.count() / speed.PerBlock(), 1, TWork::kMaxRunBlocks);
}
