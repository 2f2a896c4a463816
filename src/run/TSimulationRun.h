#pragma once

#include "run/TParameters.h"
#include "run/TRunOptions.h"

// How a run ended.
struct TRunOutcome {
  // 0; or 1 when start-up failed (memory exhausted, threads not started, result file in use by
  // another run), when the run failed (memory exhausted or any other failure on any thread: the
  // run stops there, the result file holding whole reports only) or when the result file did not
  // receive every report (it could not be created, or a write to it failed). Each failure has
  // written one line on standard error, starting with the program's name.
  int ExitStatus = 0;
  // Whether the run reached its end (no start-up failure), so that the closing prompt follows.
  bool Finished = false;
};

// The whole run after the parameters have been read: opens result.txt, builds the code and the
// channel, sweeps Eb/N0, writes every report and tears everything down in the reverse order.
TRunOutcome RunSimulation(const TParameters& params, const TRunOptions& options = TRunOptions{});
