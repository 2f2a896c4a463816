/*
 * Runs TWork on a fixed set of worker threads that share one mutex-guarded work queue and one
 * result list. Submit queues work and wakes one thread; each thread pops, does the work unlocked,
 * and appends the result or records the first failure. The coordinating thread takes results with
 * Receive or TryReceive, which rethrow a recorded failure before handing out any result. Held
 * counts work submitted and not yet received or cancelled, and is touched only by the coordinating
 * thread. Stop sets Closing and joins every started thread.
 */
#include "engine/TThreadExecutor.h"

#include <system_error>

TThreadExecutor::TThreadExecutor(const TLDPCBlockDecoder& code, const TPhiKernel& kernel,
                                 int32_t kst, int32_t iterations, int32_t threads,
                                 const TEngineOptions::TThreadStarter& startThread) {
  // One plan is built and shared by every worker, read-only.
  const auto plan = std::make_shared<const TFastDecoderPlan>(code, kernel);
  for (int32_t t = 0; t < threads; ++t)
    Workers.push_back(std::make_unique<TBlockWorker>(code, plan, kst, iterations));
  Threads.reserve(Workers.size());
  // Workers is complete before any thread starts, so each captured reference stays valid for the
  // thread's life.
  try {
    for (const auto& worker : Workers)
      Threads.push_back(startThread([this, &worker] { ThreadMain(*worker); }));
  } catch (const std::system_error& e) {
    // Threads started before the failure are joined first, so none outlives the half-built
    // executor.
    Stop();
    throw TThreadStartFailure(e.what());
  } catch (...) {
    Stop();
    throw;
  }
}

TThreadExecutor::~TThreadExecutor() {
  Stop();
}

void TThreadExecutor::Stop() {
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Closing = true;
  }
  WorkAvailable.notify_all();
  for (std::thread& thread : Threads) thread.join();
  Threads.clear();
}

void TThreadExecutor::Submit(const TWork& work) {
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Queue.push_back(work);
  }
  ++Held;
  WorkAvailable.notify_one();
}

TWorkDone TThreadExecutor::Receive() {
  return *TryReceive(std::nullopt);
}

std::optional<TWorkDone> TThreadExecutor::TryReceive(std::optional<TTime> until, TTime notBefore) {
  std::unique_lock<std::mutex> lock(Mutex);
  // Only a failure cuts this sleep short; results finished meanwhile are left waiting and taken
  // after it.
  if (notBefore > std::chrono::steady_clock::now()) {
    QuietUntil = notBefore;
    DoneAvailable.wait_until(lock, notBefore, [&] { return Failure != nullptr; });
  }
  // Without a wait when there is news already or the time is up: no call into the kernel.
  if (!HasNews()) {
    if (!until) {
      DoneAvailable.wait(lock, [&] { return HasNews(); });
    } else if (*until <= std::chrono::steady_clock::now() ||
               !DoneAvailable.wait_until(lock, *until, [&] { return HasNews(); })) {
      return std::nullopt;
    }
  }
  return PopDone();
}

int32_t TThreadExecutor::Cancel(int64_t point, int64_t fromBlock) {
  return static_cast<int32_t>(CancelQueued([&](const TWork& work) {
                                return work.Kind == TWork::kMakeBlocks && work.Point == point &&
                                       work.Block >= fromBlock;
                              }).size());
}

std::vector<TWork> TThreadExecutor::CancelQueued(const std::function<bool(const TWork&)>& match) {
  std::vector<TWork> cancelled;
  std::lock_guard<std::mutex> lock(Mutex);
  for (auto work = Queue.begin(); work != Queue.end();) {
    if (match(*work)) {
      cancelled.push_back(*work);
      work = Queue.erase(work);
    } else {
      ++work;
    }
  }
  // Cancelled work is no longer outstanding, so Room can offer its slots again.
  Held -= static_cast<int32_t>(cancelled.size());
  return cancelled;
}

TWorkDone TThreadExecutor::PopDone() {
  // A failure is thrown even when results are still queued, so the coordinator stops at once.
  if (Failure) std::rethrow_exception(Failure);
  const TWorkDone done = Done.front();
  Done.pop_front();
  --Held;
  // Only block runs feed the speed measure; chunk counts are left out.
  if (done.Kind == TWork::kMakeBlocks) Speed.Add(done.Nanoseconds, done.Blocks);
  return done;
}

void TThreadExecutor::ThreadMain(TBlockWorker& worker) {
  std::unique_lock<std::mutex> lock(Mutex);
  for (;;) {
    WorkAvailable.wait(lock, [&] { return Closing || Failure || !Queue.empty(); });
    // On closing or failure a thread exits without touching what is still queued.
    if (Closing || Failure) return;
    const TWork work = Queue.front();
    Queue.pop_front();
    // The lock is released while the work is done, so other workers and the coordinator can
    // proceed.
    lock.unlock();
    std::exception_ptr failure;
    TWorkDone done;
    try {
      done = worker.Do(work);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure) {
      // Every worker is woken so each sees the failure and exits.
      if (!Failure) Failure = failure;
      WorkAvailable.notify_all();
    } else {
      Done.push_back(done);
    }
    // Within the quiet period results pile up without waking the coordinator; a failure always
    // wakes it.
    if (failure || std::chrono::steady_clock::now() >= QuietUntil) DoneAvailable.notify_one();
  }
}
