#include <cstdio>

#include "driver/KeyWait.h"
#include "driver/ReadParameters.h"
#include "driver/TSimulationRun.h"

int main() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  TParameters params;
  if (!ReadParameters(params)) return 0;
  const int status = RunSimulation(params);
  if (status != 0) return status;
  PromptAndWaitForKey();
  return 0;
}
