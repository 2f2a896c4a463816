#include <cstdio>

#include "driver/KeyWait.h"
#include "driver/ProcessSetup.h"
#include "driver/ReadParameters.h"
#include "driver/TSimulationRun.h"

int main() {
  PrepareProcess();
  // Unbuffered so that every report appears at once. A failed parameter read exits 0, and only a
  // finished run waits for a key.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  TParameters params;
  if (!ReadParameters(params)) return 0;
  const TRunOutcome outcome = RunSimulation(params);
  if (outcome.Finished) PromptAndWaitForKey();
  return outcome.ExitStatus;
}
