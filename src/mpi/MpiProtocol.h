#pragma once

#include <cstdint>

#include "run/TParameters.h"

// The messages between rank 0, which reads param.dat, writes every report and hands out the
// block loop's work, and the worker ranks, which do the work with their own threads.
namespace mpiprotocol {

constexpr int kCoordinator = 0;

enum TTag : int {
  kTagWork = 1,     // rank 0 -> worker: one TWork
  kTagDone = 2,     // worker -> rank 0: one TWorkDone
  kTagStop = 3,     // rank 0 -> worker: drop the work not yet done and end
  kTagStopped = 4,  // worker -> rank 0: the last message of the worker
};

// Broadcast by rank 0 once param.dat has been read.
struct TStartUp {
  int32_t Proceed = 0;  // 0: param.dat missing or incomplete, every rank ends at once
  TParameters Params;
};

// Gathered by rank 0 from every rank before the run.
struct TRankInfo {
  // What the rank's build computes; ranks that differ here could give other counts.
  char Fingerprint[240] = {};
  // TWork the rank takes at once.
  int32_t Capacity = 0;
};

}  // namespace mpiprotocol
