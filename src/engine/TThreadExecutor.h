#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/TBlockWorker.h"
#include "engine/TEngineOptions.h"
#include "engine/TThreadStartFailure.h"
#include "engine/TWork.h"

// Does TWork in worker threads of this process, each with its own TBlockWorker. The threads
// are started last, after every worker exists; when one cannot be started, those already
// running are stopped and joined before the constructor throws TThreadStartFailure. An exception
// thrown by a worker's TWork stops every worker and is thrown again by the next Receive or
// TryReceive on the coordinating thread. Work still queued when the executor is destroyed is
// dropped. The workers decode with one plan, built once here.
class TThreadExecutor final : public TWorkExecutor {
 public:
  TThreadExecutor(const TLDPCBlockDecoder& code, const TPhiKernel& kernel, int32_t kst,
                  int32_t iterations, int32_t threads,
                  const TEngineOptions::TThreadStarter& startThread);
  ~TThreadExecutor() override;
  TThreadExecutor(const TThreadExecutor&) = delete;
  TThreadExecutor& operator=(const TThreadExecutor&) = delete;

  // Two TWork per thread: each thread finds its next one waiting.
  int32_t Capacity() const override { return 2 * static_cast<int32_t>(Workers.size()); }
  void Submit(const TWork& work) override;
  TWorkDone Receive() override;
  // The next TWork done, if one is done within `patience`.
  std::optional<TWorkDone> TryReceive(std::chrono::microseconds patience);

 private:
  void ThreadMain(TBlockWorker& worker);
  void Stop();
  // Whether a result or a failure is there to take; Mutex held.
  bool HasNews() const { return Failure || !Done.empty(); }
  // The first TWork done, taken off the list, or the failure thrown; Mutex held, HasNews().
  TWorkDone PopDone();

  std::vector<std::unique_ptr<TBlockWorker>> Workers;
  std::mutex Mutex;
  std::condition_variable WorkAvailable;
  std::condition_variable DoneAvailable;
  std::deque<TWork> Queue;
  std::deque<TWorkDone> Done;
  // The first exception a worker threw; the workers stop at it.
  std::exception_ptr Failure;
  bool Closing = false;
  std::vector<std::thread> Threads;
};
