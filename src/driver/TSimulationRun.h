#pragma once

#include "driver/TParameters.h"
#include "driver/TRunOptions.h"

// The whole run after the parameters have been read: opens result.txt, builds the code and the
// channel, sweeps Eb/N0, writes every report and tears everything down. Returns the exit status:
// 0, or 1 when memory runs out at start-up (after one line on standard error).
int RunSimulation(const TParameters& params, const TRunOptions& options = TRunOptions::Default());
