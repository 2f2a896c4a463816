#pragma once

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "mpi/MpiCall.h"

// Receiving messages of one or more records of one type, sent as their bytes (TPendingSends).
namespace mpimessages {

// Receives the message a probe found, whose status is `status`, as records; a trailing part
// record is not kept. Only the main thread of a rank calls MPI, so the message received is the
// one probed.
template <class TRecord>
std::vector<TRecord> Receive(MPI_Comm comm, const MPI_Status& status) {
  int bytes = 0;
  CheckMpi(MPI_Get_count(&status, MPI_BYTE, &bytes), "MPI_Get_count");
  const size_t whole = static_cast<size_t>(bytes) / sizeof(TRecord);
  std::vector<TRecord> records(whole + 1);
  CheckMpi(MPI_Recv(records.data(), bytes, MPI_BYTE, status.MPI_SOURCE, status.MPI_TAG, comm,
                    MPI_STATUS_IGNORE),
           "MPI_Recv");
  records.resize(whole);
  return records;
}

// Whether a message from `source` (or any) has arrived; when one has, `status` describes it, to
// be received with Receive.
inline bool Arrived(MPI_Comm comm, int source, MPI_Status& status) {
  int arrived = 0;
  CheckMpi(MPI_Iprobe(source, MPI_ANY_TAG, comm, &arrived, &status), "MPI_Iprobe");
  return arrived != 0;
}

// Waits for the next message from `source` (or any), for the exchanges that end a job. Open MPI
// waits in MPI_Mprobe by spinning: this looks now and then instead, less often the longer it
// waits.
inline void AwaitMessage(MPI_Comm comm, int source, MPI_Status& status) {
  constexpr std::chrono::microseconds kLongestGap{10000};
  for (std::chrono::microseconds gap{50}; !Arrived(comm, source, status);
       gap = std::min(2 * gap, kLongestGap))
    std::this_thread::sleep_for(gap);
}

}  // namespace mpimessages
