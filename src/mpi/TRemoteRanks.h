#pragma once

#include <mpi.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/TWork.h"

// Rank 0's view of the worker ranks: how much work each may hold and holds, sending work and
// receiving what is done. Stop (also run by the destructor) tells every worker rank to end and
// drops whatever they still send until each has said its last word, so that no message is left
// in flight when MPI ends.
class TRemoteRanks {
 public:
  // capacities[r]: TWork rank r takes at once; entry 0 (rank 0 itself) is not used.
  TRemoteRanks(MPI_Comm comm, std::vector<int32_t> capacities);
  ~TRemoteRanks();
  TRemoteRanks(const TRemoteRanks&) = delete;
  TRemoteRanks& operator=(const TRemoteRanks&) = delete;

  int32_t Capacity() const { return TotalCapacity; }
  // The worker rank with the most free room (0 when there is none), and that room.
  int FreestRank(int32_t& room) const;
  void Send(int rank, const TWork& work);
  // A TWork done by some worker rank, if one has arrived.
  std::optional<TWorkDone> Poll();
  void Stop();

 private:
  MPI_Comm Comm;
  std::vector<int32_t> Capacities;
  std::vector<int32_t> Outstanding;
  int32_t TotalCapacity = 0;
  bool Stopped = false;
};
