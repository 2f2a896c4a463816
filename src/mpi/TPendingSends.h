#pragma once

#include <mpi.h>

#include <cstring>
#include <vector>

#include "mpi/MpiCall.h"

// Messages sent without waiting for the receiver: Open MPI's blocking send of a message it cannot
// send eagerly spins until the receiver takes it, and the receiver here sleeps until it expects
// news. Each message's bytes are kept until MPI is done with them. Messages of one or more records
// of one type, sent as their bytes.
class TPendingSends {
 public:
  explicit TPendingSends(MPI_Comm comm) : Comm(comm) {}
  // Waits for every message still in flight.
  ~TPendingSends();
  TPendingSends(const TPendingSends&) = delete;
  TPendingSends& operator=(const TPendingSends&) = delete;

  template <class TRecord>
  void Send(int rank, int tag, const std::vector<TRecord>& records) {
    std::vector<char> bytes(records.size() * sizeof(TRecord));
    if (!bytes.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
    Start(rank, tag, std::move(bytes));
  }
  // Lets go of the messages MPI is done with.
  void Progress();
  // Whether a message is still in flight: some transports (TCP) move it on only while the sender
  // calls MPI.
  bool Pending() const { return !Requests.empty(); }
  // Waits until MPI is done with every message.
  void Finish();

 private:
  void Start(int rank, int tag, std::vector<char> bytes);

  MPI_Comm Comm;
  std::vector<MPI_Request> Requests;
  std::vector<std::vector<char>> Buffers;  // Buffers[i]: the bytes of Requests[i]
};
