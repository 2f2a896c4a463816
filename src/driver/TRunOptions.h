#pragma once

#include <cstdint>
#include <cstdio>

struct TPhiKernel;

// How a run decodes and where it writes. The program uses the defaults; tests and benchmarks
// choose the decoding path and the destinations.
struct TRunOptions {
  // 0: every block decoded on the calling thread by the plain decoder. n > 0: blocks decoded by
  // n worker threads with the fast decoder, committed in block order (identical counts).
  int32_t Workers = 0;
  // Phi kernel of the fast decoder; null selects the widest one the processor runs.
  const TPhiKernel* Kernel = nullptr;
  FILE* Console = stdout;
  const char* ResultPath = "result.txt";

  // The program's own choice: one worker per hardware thread, the widest kernel.
  static TRunOptions Default();
};
