#include "mpi/TRemoteRanks.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "mpi/MpiCall.h"
#include "mpi/MpiMessages.h"
#include "mpi/MpiProtocol.h"

using namespace mpiprotocol;

TRemoteRanks::TRemoteRanks(MPI_Comm comm, std::vector<int32_t> threads)
    : Comm(comm), Threads(std::move(threads)), Sends(comm) {
  if (!Threads.empty()) Threads[kCoordinator] = 0;
}

TRemoteRanks::~TRemoteRanks() {
  Stop();
}

void TRemoteRanks::Send(int rank, const std::vector<TWork>& work) {
  Sends.Send(rank, kTagWork, work);
}

void TRemoteRanks::Cancel(int rank, const std::vector<int64_t>& ids) {
  Sends.Send(rank, kTagCancel, ids);
}

void TRemoteRanks::Drain(const std::function<void(int rank, const TWorkDone& done)>& take) {
  Sends.Progress();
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
    for (int r = 1; r < Ranks(); ++r) Sends.Send(r, kTagStop, std::vector<char>{});
    for (int stopped = 1; stopped < Ranks();) {
      MPI_Status status;
      mpimessages::AwaitMessage(Comm, MPI_ANY_SOURCE, status);
      mpimessages::Receive<char>(Comm, status);
      if (status.MPI_TAG == kTagStopped) ++stopped;
    }
    Sends.Finish();
  } catch (const TMpiFailure& e) {
    // The worker ranks cannot be stopped in order: the job ends here.
    std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
    MPI_Abort(Comm, 1);
  }
}
