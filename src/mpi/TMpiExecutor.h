#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/TThreadExecutor.h"
#include "engine/TWorkDispatcher.h"
#include "mpi/TRemoteRanks.h"

// Rank 0's executor: its own worker threads (place 0) and the worker ranks (place r for rank r),
// booked by a TWorkDispatcher. Work for a rank is sent in one message per hand-out; the
// coordinating thread sleeps until its own threads finish something or an answer from a rank is
// due, at most once a batch gap, and then takes everything that has arrived.
class TMpiExecutor final : public TWorkExecutor {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;

  TMpiExecutor(const TLDPCBlockDecoder& code, const TPhiKernel& kernel, int32_t kst,
               int32_t iterations, int32_t threads,
               const TEngineOptions::TThreadStarter& startThread, TRemoteRanks& remote,
               std::chrono::nanoseconds runWork, TClock clock = std::chrono::steady_clock::now);

  int32_t Capacity() const override { return Dispatcher.Capacity(); }
  int64_t Room() override { return Dispatcher.Room(); }
  void Submit(const TWork& work) override;
  TWorkDone Receive() override;
  int32_t Cancel(int64_t point, int64_t fromBlock) override;

 private:
  void Route(int32_t place, const TWork& work);
  // Sends what the dispatcher and Submit have queued: copies, cancellations, work.
  void Flush();
  void Take(int32_t place, const TWorkDone& done);

  TThreadExecutor Local;
  TRemoteRanks& Remote;
  TClock Clock;
  TWorkDispatcher Dispatcher;
  const std::chrono::nanoseconds Gap;
  std::chrono::steady_clock::time_point LastWaking;
  std::vector<std::vector<TWork>> Outgoing;  // by rank
  std::vector<int> RanksWithOutgoing;
  std::deque<TWorkDone> Ready;
};
