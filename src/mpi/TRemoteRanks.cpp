#include "mpi/TRemoteRanks.h"

#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <string>

#include "mpi/MpiCall.h"
#include "mpi/MpiProtocol.h"

using namespace mpiprotocol;

TRemoteRanks::TRemoteRanks(MPI_Comm comm, std::vector<int32_t> capacities)
    : Comm(comm), Capacities(std::move(capacities)), Outstanding(Capacities.size(), 0) {
  if (!Capacities.empty()) Capacities[kCoordinator] = 0;
  TotalCapacity = std::accumulate(Capacities.begin(), Capacities.end(), 0);
}

TRemoteRanks::~TRemoteRanks() {
  Stop();
}

int TRemoteRanks::FreestRank(int32_t& room) const {
  int best = kCoordinator;
  room = 0;
  for (int r = 1; r < static_cast<int>(Capacities.size()); ++r) {
    if (Capacities[r] - Outstanding[r] > room) {
      room = Capacities[r] - Outstanding[r];
      best = r;
    }
  }
  return best;
}

void TRemoteRanks::Send(int rank, const TWork& work) {
  CheckMpi(MPI_Send(&work, sizeof work, MPI_BYTE, rank, kTagWork, Comm), "MPI_Send");
  ++Outstanding[rank];
}

std::optional<TWorkDone> TRemoteRanks::Poll() {
  int arrived = 0;
  MPI_Status status;
  CheckMpi(MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, Comm, &arrived, &status), "MPI_Iprobe");
  if (!arrived) return std::nullopt;
  if (status.MPI_TAG == kTagFailed) {
    TRankFailure failure;
    CheckMpi(MPI_Recv(&failure, sizeof failure, MPI_BYTE, status.MPI_SOURCE, kTagFailed, Comm,
                      MPI_STATUS_IGNORE),
             "MPI_Recv");
    failure.Reason[sizeof failure.Reason - 1] = '\0';
    throw std::runtime_error("rank " + std::to_string(status.MPI_SOURCE) + ": " + failure.Reason);
  }
  TWorkDone done;
  CheckMpi(
      MPI_Recv(&done, sizeof done, MPI_BYTE, status.MPI_SOURCE, kTagDone, Comm, MPI_STATUS_IGNORE),
      "MPI_Recv");
  --Outstanding[status.MPI_SOURCE];
  return done;
}

void TRemoteRanks::Stop() {
  if (Stopped) return;
  Stopped = true;
  try {
    const int ranks = static_cast<int>(Capacities.size());
    for (int r = 1; r < ranks; ++r)
      CheckMpi(MPI_Send(nullptr, 0, MPI_BYTE, r, kTagStop, Comm), "MPI_Send");
    for (int stopped = 1; stopped < ranks;) {
      MPI_Status status;
      CheckMpi(MPI_Probe(MPI_ANY_SOURCE, MPI_ANY_TAG, Comm, &status), "MPI_Probe");
      char dropped[kLargestMessage];
      CheckMpi(MPI_Recv(dropped, sizeof dropped, MPI_BYTE, status.MPI_SOURCE, status.MPI_TAG, Comm,
                        MPI_STATUS_IGNORE),
               "MPI_Recv");
      if (status.MPI_TAG == kTagStopped) ++stopped;
    }
  } catch (const TMpiFailure& e) {
    // The worker ranks cannot be stopped in order: the job ends here.
    std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
    MPI_Abort(Comm, 1);
  }
}
