#include "mpi/WorkerRank.h"

#include <chrono>
#include <cstdio>

#include "mpi/MpiCall.h"
#include "mpi/MpiProtocol.h"

using namespace mpiprotocol;

namespace {

// How long a worker rank waits for its threads before it looks for work again. The work it holds
// (three TWork per thread) lasts longer, so its threads never wait for the look.
constexpr std::chrono::microseconds kPollInterval{1000};

}  // namespace

void ServeCoordinator(MPI_Comm comm, TThreadExecutor& local) {
  for (;;) {
    int arrived = 0;
    MPI_Status status;
    CheckMpi(MPI_Iprobe(kCoordinator, MPI_ANY_TAG, comm, &arrived, &status), "MPI_Iprobe");
    if (arrived) {
      TWork work;
      CheckMpi(MPI_Recv(&work, sizeof work, MPI_BYTE, kCoordinator, status.MPI_TAG, comm,
                        MPI_STATUS_IGNORE),
               "MPI_Recv");
      if (status.MPI_TAG == kTagStop) return;
      local.Submit(work);
      continue;
    }
    if (const auto done = local.TryReceive(kPollInterval))
      CheckMpi(MPI_Send(&*done, sizeof *done, MPI_BYTE, kCoordinator, kTagDone, comm), "MPI_Send");
  }
}

void ReportFailureAndAwaitStop(MPI_Comm comm, const std::string& reason) {
  TRankFailure failure;
  std::snprintf(failure.Reason, sizeof failure.Reason, "%s", reason.c_str());
  CheckMpi(MPI_Send(&failure, sizeof failure, MPI_BYTE, kCoordinator, kTagFailed, comm),
           "MPI_Send");
  for (;;) {
    MPI_Status status;
    char dropped[kLargestMessage];
    CheckMpi(MPI_Recv(dropped, sizeof dropped, MPI_BYTE, kCoordinator, MPI_ANY_TAG, comm, &status),
             "MPI_Recv");
    if (status.MPI_TAG == kTagStop) return;
  }
}
