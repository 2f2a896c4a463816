// Rank 0's cost of one exchange of work with a worker rank, as ldpcsim-mpi makes it: sending one
// TWork and receiving its TWorkDone through TRemoteRanks, while the worker ranks answer each at
// once. Prints rank 0's processor time and wall time per exchange, median of the repetitions.
//
// Usage: mpirun -n P ldpcsim_mpi_exchange [exchanges per repetition, default 200000]
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "mpi/MpiProtocol.h"
#include "mpi/TRemoteRanks.h"

using namespace mpiprotocol;

namespace {

constexpr int kRepetitions = 5;

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void Echo(MPI_Comm comm) {
  for (;;) {
    MPI_Status status;
    TWork work;
    MPI_Recv(&work, sizeof work, MPI_BYTE, kCoordinator, MPI_ANY_TAG, comm, &status);
    if (status.MPI_TAG == kTagStop) break;
    TWorkDone done;
    done.Block = work.Block;
    MPI_Send(&done, sizeof done, MPI_BYTE, kCoordinator, kTagDone, comm);
  }
  MPI_Send(nullptr, 0, MPI_BYTE, kCoordinator, kTagStopped, comm);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  int rank = 0;
  int ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  if (ranks < 2) {
    if (rank == 0) std::fprintf(stderr, "ldpcsim_mpi_exchange: run it with at least 2 ranks\n");
    MPI_Finalize();
    return 2;
  }
  if (rank != kCoordinator) {
    Echo(MPI_COMM_WORLD);
    MPI_Finalize();
    return 0;
  }
  const long exchanges = argc > 1 ? std::atol(argv[1]) : 200000;
  std::vector<double> process, wall;
  {
    TRemoteRanks remote(MPI_COMM_WORLD, std::vector<int32_t>(ranks, 4));
    for (int r = 0; r < kRepetitions; ++r) {
      const double p0 = ProcessSeconds();
      const auto w0 = std::chrono::steady_clock::now();
      long received = 0;
      long sent = 0;
      while (received < exchanges) {
        int32_t room = 0;
        for (int rank = remote.FreestRank(room); room > 0 && sent < exchanges;
             rank = remote.FreestRank(room)) {
          TWork work;
          work.Block = sent++;
          remote.Send(rank, work);
        }
        if (remote.Poll()) ++received;
      }
      process.push_back((ProcessSeconds() - p0) / static_cast<double>(exchanges));
      wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count() /
                     static_cast<double>(exchanges));
    }
  }
  std::printf("%d worker ranks: rank 0 per exchange %.2f us processor time, %.2f us wall time\n",
              ranks - 1, 1e6 * Median(process), 1e6 * Median(wall));
  MPI_Finalize();
  return 0;
}
