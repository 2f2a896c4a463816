#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "engine/UsableCores.h"
#include "random/TDeviateIndex.h"

class TLDPCBlockDecoder;
class TWorkExecutor;
struct TPhiKernel;

// How the block engine decodes. Default-constructed: the program's own choice, one worker thread
// per core the process may use with the fastest kernel; tests and benchmarks choose the plain
// reference path, the workers, the kernel or the executor.
struct TEngineOptions {
  // Starts a thread running its argument; throws std::system_error when it cannot.
  using TThreadStarter = std::function<std::thread(std::function<void()>)>;
  // Makes the executor of the block loop's work for the code, the seed kst and the iteration
  // count.
  using TExecutorMaker = std::function<std::unique_ptr<TWorkExecutor>(
      const TLDPCBlockDecoder& code, int32_t kst, int32_t iterations)>;

  // The plain reference path: every block made and decoded in order on the calling thread by the
  // plain decoder. Otherwise blocks are made and decoded by Workers threads with the fast
  // decoder (or by the executor MakeExecutor makes) and committed in block order, with identical
  // counts.
  bool Plain = false;
  int32_t Workers = UsableCores();
  // When set, the block loop's work goes to the executor it makes (e.g. other processes), and
  // Workers, Kernel and StartThread are the maker's to use.
  TExecutorMaker MakeExecutor;
  // Phi kernel of the fast decoder; null selects the fastest one the processor runs.
  const TPhiKernel* Kernel = nullptr;
  TThreadStarter StartThread = [](std::function<void()> body) { return std::thread(body); };
  // Chunk counts of the noise stream the coordinator holds before it drops those it no longer
  // needs (tests make it small to move the window within a few blocks).
  int64_t NoiseWindowChunks = TDeviateIndex::kKeptChunks;
};
