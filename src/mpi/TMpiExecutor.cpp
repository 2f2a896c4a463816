#include "mpi/TMpiExecutor.h"

#include <chrono>

namespace {

// How long rank 0 waits for its own threads before it looks for messages again: short beside a
// block, long enough that the waiting costs its core little.
constexpr std::chrono::microseconds kPollInterval{250};

}  // namespace

TMpiExecutor::TMpiExecutor(const TLDPCBlockDecoder& code, const TPhiKernel& kernel, int32_t kst,
                           int32_t iterations, int32_t threads,
                           const TEngineOptions::TThreadStarter& startThread, TRemoteRanks& remote)
    : Local(code, kernel, kst, iterations, threads, startThread), Remote(remote) {}

void TMpiExecutor::Submit(const TWork& work) {
  int32_t remoteRoom = 0;
  const int rank = Remote.FreestRank(remoteRoom);
  if (remoteRoom > Local.Capacity() - LocalOutstanding) {
    Remote.Send(rank, work);
  } else {
    Local.Submit(work);
    ++LocalOutstanding;
  }
}

TWorkDone TMpiExecutor::Receive() {
  if (Remote.Capacity() == 0) {
    --LocalOutstanding;
    return Local.Receive();
  }
  for (;;) {
    if (const auto done = Remote.Poll()) return *done;
    if (const auto done = Local.TryReceive(kPollInterval)) {
      --LocalOutstanding;
      return *done;
    }
  }
}
