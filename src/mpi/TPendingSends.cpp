/*
 * Keeps non-blocking byte sends alive. Each buffer stays owned here beside its request until MPI
 * reports the send complete, because MPI_Isend reads the buffer after it returns.
 */
#include "mpi/TPendingSends.h"

#include <utility>

TPendingSends::~TPendingSends() {
  // Waits for outstanding sends so no buffer is freed while MPI still reads it; errors are not
  // checked here.
  if (!Requests.empty())
    MPI_Waitall(static_cast<int>(Requests.size()), Requests.data(), MPI_STATUSES_IGNORE);
}

void TPendingSends::Start(int rank, int tag, std::vector<char> bytes) {
  MPI_Request request;
  CheckMpi(
      MPI_Isend(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, rank, tag, Comm, &request),
      "MPI_Isend");
  Requests.push_back(request);
  // Moving the vector keeps its heap storage, so the address given to MPI_Isend stays valid.
  Buffers.push_back(std::move(bytes));
}

void TPendingSends::Progress() {
  if (Requests.empty()) return;
  std::vector<int> finished(Requests.size());
  int count = 0;
  CheckMpi(MPI_Testsome(static_cast<int>(Requests.size()), Requests.data(), &count, finished.data(),
                        MPI_STATUSES_IGNORE),
           "MPI_Testsome");
  if (count <= 0) return;
  size_t kept = 0;
  for (size_t i = 0; i < Requests.size(); ++i) {
    // MPI_Testsome sets each completed request to MPI_REQUEST_NULL; the rest are packed to the
    // front with their buffers, keeping their order.
    if (Requests[i] == MPI_REQUEST_NULL) continue;
    Requests[kept] = Requests[i];
    Buffers[kept] = std::move(Buffers[i]);
    ++kept;
  }
  Requests.resize(kept);
  Buffers.resize(kept);
}

void TPendingSends::Finish() {
  if (Requests.empty()) return;
  CheckMpi(MPI_Waitall(static_cast<int>(Requests.size()), Requests.data(), MPI_STATUSES_IGNORE),
           "MPI_Waitall");
  Requests.clear();
  Buffers.clear();
}
