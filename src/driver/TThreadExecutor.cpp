/*
 * Runs submitted work on a fixed set of threads that share one queue under one mutex. Submit adds
 * to the queue, and each thread takes the front item, does it with its own worker outside the lock
 * and appends the result to Done. Receive and TryReceive take results in the order they finish,
 * not the order they were submitted.
 */
#include "driver/TThreadExecutor.h"

TThreadExecutor::TThreadExecutor(const TLDPCBlockDecoder& code, const TPhiKernel& kernel,
                                 int32_t kst, int32_t iterations, int32_t threads,
                                 const TRunOptions::TThreadStarter& startThread) {
  const auto plan = std::make_shared<const TFastDecoderPlan>(code, kernel);
  for (int32_t t = 0; t < threads; ++t)
    Workers.push_back(std::make_unique<TBlockWorker>(code, plan, kst, iterations));
  Threads.reserve(Workers.size());
  try {
    for (const auto& worker : Workers)
      Threads.push_back(startThread([this, &worker] { ThreadMain(*worker); }));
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
  // Cleared so that a later Stop, as in the destructor, joins nothing twice.
  Threads.clear();
}

void TThreadExecutor::Submit(const TWork& work) {
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Queue.push_back(work);
  }
  WorkAvailable.notify_one();
}

TWorkDone TThreadExecutor::Receive() {
  std::unique_lock<std::mutex> lock(Mutex);
  DoneAvailable.wait(lock, [&] { return !Done.empty(); });
  return PopDone();
}

std::optional<TWorkDone> TThreadExecutor::TryReceive(std::chrono::microseconds patience) {
  std::unique_lock<std::mutex> lock(Mutex);
  if (!DoneAvailable.wait_for(lock, patience, [&] { return !Done.empty(); })) return std::nullopt;
  return PopDone();
}

TWorkDone TThreadExecutor::PopDone() {
  const TWorkDone done = Done.front();
  Done.pop_front();
  return done;
}

void TThreadExecutor::ThreadMain(TBlockWorker& worker) {
  std::unique_lock<std::mutex> lock(Mutex);
  for (;;) {
    WorkAvailable.wait(lock, [&] { return Closing || !Queue.empty(); });
    // Closing is checked before the queue, so work still queued is dropped.
    if (Closing) return;
    const TWork work = Queue.front();
    Queue.pop_front();
    lock.unlock();
    const TWorkDone done = worker.Do(work);
    lock.lock();
    Done.push_back(done);
    DoneAvailable.notify_one();
  }
}
