#include "mpi/WorkerRank.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <unordered_set>
#include <vector>

#include "mpi/MpiCall.h"
#include "mpi/MpiMessages.h"
#include "mpi/MpiProtocol.h"
#include "mpi/TPendingSends.h"

using namespace mpiprotocol;

namespace {

using TClock = std::chrono::steady_clock;

// An idle worker (no work held) looks for work at growing gaps, at most this far apart.
constexpr std::chrono::microseconds kFirstIdleGap{200};
constexpr int kIdleGapGrowth = 4;
constexpr std::chrono::microseconds kIdleGapMax{100000};
constexpr std::chrono::milliseconds kSendProgressGap{1};

// Takes the messages rank 0 has sent; false once it says stop.
bool TakeMessages(MPI_Comm comm, TThreadExecutor& local, std::vector<TWorkDone>& outgoing,
                  bool& anything) {
  MPI_Status status;
  while (mpimessages::Arrived(comm, kCoordinator, status)) {
    anything = true;
    if (status.MPI_TAG == kTagStop) {
      mpimessages::Receive<char>(comm, status);
      return false;
    }
    if (status.MPI_TAG == kTagWork) {
      for (const TWork& work : mpimessages::Receive<TWork>(comm, status)) local.Submit(work);
    } else if (status.MPI_TAG == kTagCancel) {
      const auto ids = mpimessages::Receive<int64_t>(comm, status);
      const std::unordered_set<int64_t> cancelled(ids.begin(), ids.end());
      for (const TWork& work :
           local.CancelQueued([&](const TWork& w) { return cancelled.count(w.Id) != 0; }))
        outgoing.push_back(DroppedAnswerTo(work));
    } else {
      mpimessages::Receive<char>(comm, status);
    }
  }
  return true;
}

}  // namespace

// The worker wakes when one of its threads finishes, at most once a batch gap, and then takes
// rank 0's messages and sends every result done in one message; rank 0 answers with new work,
// which the worker finds at its next waking, while each thread works on the run it holds in
// reserve.
void ServeCoordinator(MPI_Comm comm, TThreadExecutor& local, std::chrono::nanoseconds gap) {
  TPendingSends sends(comm);
  std::vector<TWorkDone> outgoing;
  std::chrono::microseconds idleGap = kFirstIdleGap;
  TClock::time_point lastWaking;
  for (;;) {
    sends.Progress();
    bool anything = false;
    if (!TakeMessages(comm, local, outgoing, anything)) {
      sends.Finish();
      return;
    }
    while (const auto done = local.TryReceive(TClock::now())) outgoing.push_back(*done);
    if (!outgoing.empty()) {
      sends.Send(kCoordinator, kTagDone, outgoing);
      outgoing.clear();
      anything = true;
    }
    std::optional<TClock::time_point> until;
    if (local.Outstanding() == 0) {
      idleGap = anything ? kFirstIdleGap : std::min(idleGap * kIdleGapGrowth, kIdleGapMax);
      until = TClock::now() + idleGap;
    }
    // While a result is in flight MPI is called every millisecond, which TCP needs to move it
    // on.
    const auto done = sends.Pending() ? local.TryReceive(TClock::now() + kSendProgressGap)
                                      : local.TryReceive(until, lastWaking + gap);
    if (done) outgoing.push_back(*done);
    lastWaking = TClock::now();
  }
}

void ReportFailureAndAwaitStop(MPI_Comm comm, const std::string& reason) {
  TRankFailure failure;
  std::snprintf(failure.Reason, sizeof failure.Reason, "%s", reason.c_str());
  CheckMpi(MPI_Send(&failure, sizeof failure, MPI_BYTE, kCoordinator, kTagFailed, comm),
           "MPI_Send");
  for (;;) {
    MPI_Status status;
    mpimessages::AwaitMessage(comm, kCoordinator, status);
    mpimessages::Receive<char>(comm, status);
    if (status.MPI_TAG == kTagStop) return;
  }
}
