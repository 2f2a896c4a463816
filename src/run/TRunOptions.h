#pragma once

#include <cstdio>

#include "engine/TEngineOptions.h"
#include "report/TClock.h"

// How a run decodes and where it writes. Default-constructed: the program's own choice; tests and
// benchmarks choose the decoding path, the destinations, the clock and how threads start.
struct TRunOptions {
  TEngineOptions Engine;
  // Go on with the interrupted run whose result file is at ResultPath, appending to it.
  bool Resume = false;
  FILE* Console = stdout;
  // Where the progress line of the current point is shown and rewritten, or null for none: a
  // terminal (the program gives standard error when it is one), never the console of the reports
  // when that is not a terminal.
  FILE* ProgressTerminal = nullptr;
  const char* ResultPath = "result.txt";
  const TClock* Clock = &TClock::System();
  // The name that starts every message on standard error.
  const char* ProgramName = "ldpcsim";
};
