#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/RunLength.h"
#include "engine/TBlockWorker.h"
#include "engine/TEngineOptions.h"
#include "engine/TThreadStartFailure.h"
#include "engine/TWork.h"

// Does TWork in worker threads of this process, each with its own TBlockWorker. The threads
// are started last, after every worker exists; when one cannot be started, those already
// running are stopped and joined before the constructor throws TThreadStartFailure. An exception
// thrown by a worker's TWork stops every worker and is thrown again by the next Receive or
// TryReceive on the coordinating thread. Work still queued when the executor is destroyed is
// dropped. The workers decode with one plan, built once here. The runs of blocks it asks for hold
// about kRunWork of its workers' measured work.
class TThreadExecutor final : public TWorkExecutor {
 public:
  TThreadExecutor(const TLDPCBlockDecoder& code, const TPhiKernel& kernel, int32_t kst,
                  int32_t iterations, int32_t threads,
                  const TEngineOptions::TThreadStarter& startThread);
  ~TThreadExecutor() override;
  TThreadExecutor(const TThreadExecutor&) = delete;
  TThreadExecutor& operator=(const TThreadExecutor&) = delete;

  using TTime = std::chrono::steady_clock::time_point;

  // Two TWork per thread: each thread finds its next one waiting.
  int32_t Capacity() const override { return 2 * ThreadCount(); }
  int32_t ThreadCount() const { return static_cast<int32_t>(Workers.size()); }
  int64_t Room() override { return Held < Capacity() ? RunLength(Speed) : 0; }
  // TWork submitted and not yet received or cancelled.
  int32_t Outstanding() const { return Held; }
  void Submit(const TWork& work) override;
  TWorkDone Receive() override;
  int32_t Cancel(int64_t point, int64_t fromBlock) override;
  // The next TWork done, if one is done before `until` (never: wait for it). With `notBefore`,
  // sleeps until then first, and the workers do not wake the caller before it: what they finish
  // meanwhile is taken at once.
  std::optional<TWorkDone> TryReceive(std::optional<TTime> until, TTime notBefore = TTime());
  // Takes the TWork that `match` selects off the queue, before any worker starts them, and
  // returns them; they will not be returned by Receive.
  std::vector<TWork> CancelQueued(const std::function<bool(const TWork&)>& match);

 private:
  void ThreadMain(TBlockWorker& worker);
  void Stop();
  // Whether a result or a failure is there to take; Mutex held.
  bool HasNews() const { return Failure || !Done.empty(); }
  // The first TWork done, taken off the list, or the failure thrown; Mutex held, HasNews().
  TWorkDone PopDone();

  // Of the coordinating thread: TWork submitted and not yet received or cancelled, and the
  // workers' speed.
  int32_t Held = 0;
  TSpeed Speed;

  std::vector<std::unique_ptr<TBlockWorker>> Workers;
  std::mutex Mutex;
  std::condition_variable WorkAvailable;
  std::condition_variable DoneAvailable;
  std::deque<TWork> Queue;
  std::deque<TWorkDone> Done;
  // Before this time the workers let the coordinating thread sleep.
  TTime QuietUntil;
  // The first exception a worker threw; the workers stop at it.
  std::exception_ptr Failure;
  bool Closing = false;
  std::vector<std::thread> Threads;
};
