#pragma once

#include <mpi.h>

#include <vector>

#include "mpi/MpiCall.h"

// Messages of one or more records of one type, sent as their bytes.
namespace mpimessages {

template <class TRecord>
void Send(MPI_Comm comm, int rank, int tag, const std::vector<TRecord>& records) {
  CheckMpi(MPI_Send(records.data(), static_cast<int>(records.size() * sizeof(TRecord)), MPI_BYTE,
                    rank, tag, comm),
           "MPI_Send");
}

// Receives the message `probed` found, whose status is `status`, as records; a trailing part
// record is not kept.
template <class TRecord>
std::vector<TRecord> Receive(MPI_Message& probed, const MPI_Status& status) {
  int bytes = 0;
  CheckMpi(MPI_Get_count(&status, MPI_BYTE, &bytes), "MPI_Get_count");
  const size_t whole = static_cast<size_t>(bytes) / sizeof(TRecord);
  std::vector<TRecord> records(whole + 1);
  CheckMpi(MPI_Mrecv(records.data(), bytes, MPI_BYTE, &probed, MPI_STATUS_IGNORE), "MPI_Mrecv");
  records.resize(whole);
  return records;
}

// Whether a message from `source` (or any) has arrived; when one has, `probed` and `status`
// describe it, to be received with Receive.
inline bool Arrived(MPI_Comm comm, int source, MPI_Message& probed, MPI_Status& status) {
  int arrived = 0;
  CheckMpi(MPI_Improbe(source, MPI_ANY_TAG, comm, &arrived, &probed, &status), "MPI_Improbe");
  return arrived != 0;
}

// Waits for the next message from `source` (or any); Open MPI waits for it by spinning, so this is
// only for the short exchanges of start and stop.
inline void AwaitMessage(MPI_Comm comm, int source, MPI_Message& probed, MPI_Status& status) {
  CheckMpi(MPI_Mprobe(source, MPI_ANY_TAG, comm, &probed, &status), "MPI_Mprobe");
}

}  // namespace mpimessages
