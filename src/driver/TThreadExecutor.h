#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "driver/TBlockWorker.h"
#include "driver/TRunOptions.h"
#include "driver/TWork.h"

// Does TWork in worker threads of this process, each with its own TBlockWorker. The threads
// are started last, after every worker exists; when one cannot be started, those already
// running are stopped and joined before the constructor throws. Work still queued when the
// executor is destroyed is dropped. The workers decode with one plan, built once here.
class TThreadExecutor final : public TWorkExecutor {
 public:
  TThreadExecutor(const TLDPCBlockDecoder& code, const TPhiKernel& kernel, int32_t kst,
                  int32_t iterations, int32_t threads,
                  const TRunOptions::TThreadStarter& startThread);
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
  // The first TWork done, taken off the list; Mutex held, the list not empty.
  TWorkDone PopDone();

  std::vector<std::unique_ptr<TBlockWorker>> Workers;
  std::mutex Mutex;
  std::condition_variable WorkAvailable;
  std::condition_variable DoneAvailable;
  std::deque<TWork> Queue;
  std::deque<TWorkDone> Done;
  bool Closing = false;
  std::vector<std::thread> Threads;
};
