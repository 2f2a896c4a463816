#include "mpi/TRemoteRanks.h"

#include <numeric>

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
  MPI_Send(&work, sizeof work, MPI_BYTE, rank, kTagWork, Comm);
  ++Outstanding[rank];
}

std::optional<TWorkDone> TRemoteRanks::Poll() {
  int arrived = 0;
  MPI_Status status;
  MPI_Iprobe(MPI_ANY_SOURCE, kTagDone, Comm, &arrived, &status);
  if (!arrived) return std::nullopt;
  TWorkDone done;
  MPI_Recv(&done, sizeof done, MPI_BYTE, status.MPI_SOURCE, kTagDone, Comm, MPI_STATUS_IGNORE);
  --Outstanding[status.MPI_SOURCE];
  return done;
}

void TRemoteRanks::Stop() {
  if (Stopped) return;
  Stopped = true;
  const int ranks = static_cast<int>(Capacities.size());
  for (int r = 1; r < ranks; ++r) MPI_Send(nullptr, 0, MPI_BYTE, r, kTagStop, Comm);
  for (int stopped = 1; stopped < ranks;) {
    MPI_Status status;
    MPI_Probe(MPI_ANY_SOURCE, MPI_ANY_TAG, Comm, &status);
    TWorkDone dropped;
    MPI_Recv(&dropped, sizeof dropped, MPI_BYTE, status.MPI_SOURCE, status.MPI_TAG, Comm,
             MPI_STATUS_IGNORE);
    if (status.MPI_TAG == kTagStopped) ++stopped;
  }
}
