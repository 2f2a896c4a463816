#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/TWork.h"
#include "run/TParameters.h"

// The messages between rank 0, which reads param.dat, writes every report and hands out the
// block loop's work, and the worker ranks, which do the work with their own threads.
namespace mpiprotocol {

// The name that starts every message of the program.
constexpr const char* kProgramName = "ldpcsim-mpi";

constexpr int kCoordinator = 0;

enum TTag : int {
  kTagWork = 1,     // rank 0 -> worker: TWork, one or more
  kTagDone = 2,     // worker -> rank 0: TWorkDone, one or more
  kTagStop = 3,     // rank 0 -> worker: drop the work not yet done and end
  kTagStopped = 4,  // worker -> rank 0: the last message of the worker
  kTagFailed = 5,   // worker -> rank 0: one TRankFailure; the worker then waits for kTagStop
  kTagCancel = 6,   // rank 0 -> worker: the Ids (int64_t) of TWork to drop if not yet started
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
  // Worker threads of the rank.
  int32_t Threads = 0;
};

// Sent by a worker rank whose work failed.
struct TRankFailure {
  char Reason[200] = {};
};

// Every message is sent as the bytes of one of these.
template <class TMessage>
constexpr bool kSentAsBytes =
    std::is_trivially_copyable_v<TMessage>&& std::is_standard_layout_v<TMessage>;
static_assert(kSentAsBytes<TWork> && kSentAsBytes<TWorkDone> && kSentAsBytes<TStartUp> &&
              kSentAsBytes<TRankInfo> && kSentAsBytes<TRankFailure>);
// The work messages have no padding: every byte sent is a field's.
static_assert(sizeof(TWork) == 8 * sizeof(int64_t) &&
              sizeof(TWorkDone) ==
                  8 * sizeof(int64_t) + sizeof TWorkDone::Accepted + sizeof TWorkDone::Counts);

}  // namespace mpiprotocol
