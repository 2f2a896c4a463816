#include "mpi/WorkerRank.h"

#include <chrono>

#include "mpi/MpiProtocol.h"

using namespace mpiprotocol;

namespace {

// How long a worker rank waits for its threads before it looks for work again. The work it holds
// (three TWork per thread) lasts longer, so its threads never wait for the look.
constexpr std::chrono::microseconds kPollInterval{1000};

void SendDone(MPI_Comm comm, const TWorkDone& done) {
  MPI_Send(&done, sizeof done, MPI_BYTE, kCoordinator, kTagDone, comm);
}

}  // namespace

void ServeCoordinator(MPI_Comm comm, TThreadExecutor& local) {
  for (;;) {
    int arrived = 0;
    MPI_Status status;
    MPI_Iprobe(kCoordinator, MPI_ANY_TAG, comm, &arrived, &status);
    if (arrived) {
      TWork work;
      MPI_Recv(&work, sizeof work, MPI_BYTE, kCoordinator, status.MPI_TAG, comm, MPI_STATUS_IGNORE);
      if (status.MPI_TAG == kTagStop) return;
      local.Submit(work);
      continue;
    }
    if (const auto done = local.TryReceive(kPollInterval)) SendDone(comm, *done);
  }
}
