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

using namespace mpiprotocol;

namespace {

using TClock = std::chrono::steady_clock;

// Rank 0 answers a worker's results with new work at once: the worker looks for it soon after it
// sends, then less and less often. While its threads are busy it waits for them alone (each
// result brings a look); an idle worker keeps looking, at most this far apart.
constexpr std::chrono::microseconds kFirstLookGap{200};
constexpr int kLookGapGrowth = 4;
constexpr std::chrono::microseconds kBusyLookGapMax{5000};
constexpr std::chrono::microseconds kIdleLookGapMax{100000};

// Takes the messages rank 0 has sent; false once it says stop.
bool TakeMessages(MPI_Comm comm, TThreadExecutor& local, std::vector<TWorkDone>& outgoing,
                  bool& anything) {
  MPI_Message probed;
  MPI_Status status;
  while (mpimessages::Arrived(comm, kCoordinator, probed, status)) {
    anything = true;
    if (status.MPI_TAG == kTagStop) {
      mpimessages::Receive<char>(probed, status);
      return false;
    }
    if (status.MPI_TAG == kTagWork) {
      for (const TWork& work : mpimessages::Receive<TWork>(probed, status)) local.Submit(work);
    } else if (status.MPI_TAG == kTagCancel) {
      const auto ids = mpimessages::Receive<int64_t>(probed, status);
      const std::unordered_set<int64_t> cancelled(ids.begin(), ids.end());
      for (const TWork& work :
           local.CancelQueued([&](const TWork& w) { return cancelled.count(w.Id) != 0; })) {
        TWorkDone answer;
        answer.Kind = work.Kind;
        answer.Id = work.Id;
        answer.Dropped = 1;
        outgoing.push_back(answer);
      }
    } else {
      mpimessages::Receive<char>(probed, status);
    }
  }
  return true;
}

}  // namespace

void ServeCoordinator(MPI_Comm comm, TThreadExecutor& local) {
  std::vector<TWorkDone> outgoing;
  std::chrono::microseconds gap = kFirstLookGap;
  for (;;) {
    bool anything = false;
    if (!TakeMessages(comm, local, outgoing, anything)) return;
    while (const auto done = local.TryReceive(TClock::now())) outgoing.push_back(*done);
    if (!outgoing.empty()) {
      mpimessages::Send(comm, kCoordinator, kTagDone, outgoing);
      outgoing.clear();
      anything = true;
    }
    gap = anything ? kFirstLookGap : gap * kLookGapGrowth;
    std::optional<TClock::time_point> until;
    if (local.Outstanding() == 0) {
      until = TClock::now() + std::min(gap, kIdleLookGapMax);
    } else if (gap <= kBusyLookGapMax) {
      until = TClock::now() + gap;
    }
    if (const auto done = local.TryReceive(until)) outgoing.push_back(*done);
  }
}

void ReportFailureAndAwaitStop(MPI_Comm comm, const std::string& reason) {
  TRankFailure failure;
  std::snprintf(failure.Reason, sizeof failure.Reason, "%s", reason.c_str());
  CheckMpi(MPI_Send(&failure, sizeof failure, MPI_BYTE, kCoordinator, kTagFailed, comm),
           "MPI_Send");
  for (;;) {
    MPI_Message probed;
    MPI_Status status;
    mpimessages::AwaitMessage(comm, kCoordinator, probed, status);
    mpimessages::Receive<char>(probed, status);
    if (status.MPI_TAG == kTagStop) return;
  }
}
