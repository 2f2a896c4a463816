#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "driver/TClock.h"

class TLDPCBlockDecoder;
class TWorkExecutor;
struct TPhiKernel;

// How a run decodes and where it writes. The program uses the defaults; tests and benchmarks
// choose the decoding path, the destinations, the clock and how threads start.
struct TRunOptions {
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
  bool Plain = true;
  int32_t Workers = 1;
  // When set, the block loop's work goes to the executor it makes (e.g. other processes), and
  // Workers, Kernel and StartThread are the maker's to use.
  TExecutorMaker MakeExecutor;
  // Phi kernel of the fast decoder; null selects the widest one the processor runs.
  const TPhiKernel* Kernel = nullptr;
  // Go on with the interrupted run whose result file is at ResultPath, appending to it.
  bool Resume = false;
  FILE* Console = stdout;
  const char* ResultPath = "result.txt";
  const TClock* Clock = &TClock::System();
  TThreadStarter StartThread = [](std::function<void()> body) { return std::thread(body); };

  // The program's own choice: one worker per core the process may use, the widest kernel.
  static TRunOptions Default();
};
