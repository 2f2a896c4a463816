#pragma once

#include <mpi.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/TWork.h"

// Rank 0's messages to and from the worker ranks: sending work and cancellations, taking what is
// done. Stop (also run by the destructor) tells every worker rank to end and drops whatever they
// still send until each has said its last word, so that no message is left in flight when MPI
// ends.
class TRemoteRanks {
 public:
  // threads[r]: worker threads of rank r; entry 0 (rank 0 itself) is not used.
  TRemoteRanks(MPI_Comm comm, std::vector<int32_t> threads);
  ~TRemoteRanks();
  TRemoteRanks(const TRemoteRanks&) = delete;
  TRemoteRanks& operator=(const TRemoteRanks&) = delete;

  int Ranks() const { return static_cast<int>(Threads.size()); }
  int32_t ThreadsOf(int rank) const { return Threads[rank]; }
  void Send(int rank, const std::vector<TWork>& work);
  void Cancel(int rank, const std::vector<int64_t>& ids);
  // Hands every TWorkDone that has arrived to `take` with the rank that sent it, without
  // waiting; throws when a worker rank has reported a failure.
  void Drain(const std::function<void(int rank, const TWorkDone& done)>& take);
  void Stop();

 private:
  MPI_Comm Comm;
  std::vector<int32_t> Threads;
  bool Stopped = false;
};
