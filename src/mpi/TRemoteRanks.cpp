#include "mpi/TRemoteRanks.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "mpi/MpiCall.h"
#include "mpi/MpiMessages.h"
#include "mpi/MpiProtocol.h"

using namespace mpiprotocol;

TRemoteRanks::TRemoteRanks(MPI_Comm comm, std::vector<int32_t> threads)
    : Comm(comm), Threads(std::move(threads)) {
  if (!Threads.empty()) Threads[kCoordinator] = 0;
}

TRemoteRanks::~TRemoteRanks() {
  Stop();
}

namespace {

// Rank 0 sends with MPI_Send, in messages small enough to go eagerly on every transport (Open
// MPI's shared memory takes 4 KB so): such a send returns at once, without waiting for the worker
// rank to take it. A non-blocking send is not enough over TCP: Open MPI moves it on only while
// rank 0 calls MPI, and rank 0 sleeps between batches (jobs of 16 ranks over TCP stalled so).
constexpr size_t kEagerBytes = 4000;

template <class TRecord>
void SendEagerly(MPI_Comm comm, int rank, int tag, const std::vector<TRecord>& records) {
  constexpr size_t kPerMessage = kEagerBytes / sizeof(TRecord);
  for (size_t first = 0; first < records.size(); first += kPerMessage) {
    const size_t count = std::min(kPerMessage, records.size() - first);
    CheckMpi(MPI_Send(records.data() + first, static_cast<int>(count * sizeof(TRecord)), MPI_BYTE,
                      rank, tag, comm),
             "MPI_Send");
  }
}

}  // namespace

void TRemoteRanks::Send(int rank, const std::vector<TWork>& work) {
  SendEagerly(Comm, rank, kTagWork, work);
}

void TRemoteRanks::Cancel(int rank, const std::vector<int64_t>& ids) {
  SendEagerly(Comm, rank, kTagCancel, ids);
}

void TRemoteRanks::Drain(const std::function<void(int rank, const TWorkDone& done)>& take) {
  MPI_Status status;
  while (mpimessages::Arrived(Comm, MPI_ANY_SOURCE, status)) {
    if (status.MPI_TAG == kTagFailed) {
      auto failure = mpimessages::Receive<TRankFailure>(Comm, status);
      std::string reason = "failed";
      if (!failure.empty()) {
        failure[0].Reason[sizeof failure[0].Reason - 1] = '\0';
        reason = failure[0].Reason;
      }
      throw std::runtime_error("rank " + std::to_string(status.MPI_SOURCE) + ": " + reason);
    }
    for (const TWorkDone& done : mpimessages::Receive<TWorkDone>(Comm, status))
      take(status.MPI_SOURCE, done);
  }
}

void TRemoteRanks::Stop() {
  if (Stopped) return;
  Stopped = true;
  try {
    for (int r = 1; r < Ranks(); ++r)
      CheckMpi(MPI_Send(nullptr, 0, MPI_BYTE, r, kTagStop, Comm), "MPI_Send");
    for (int stopped = 1; stopped < Ranks();) {
      MPI_Status status;
      mpimessages::AwaitMessage(Comm, MPI_ANY_SOURCE, status);
      mpimessages::Receive<char>(Comm, status);
      if (status.MPI_TAG == kTagStopped) ++stopped;
    }
  } catch (const TMpiFailure& e) {
    // The worker ranks cannot be stopped in order: the job ends here.
    std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
    MPI_Abort(Comm, 1);
  }
}
