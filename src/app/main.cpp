/*
 * Runs ldpcsim. It readies the process and answers --help, --version or a bad command line without
 * touching param.dat; otherwise it reads param.dat and runs the simulation, resuming when asked.
 */
#include <unistd.h>

#include <cstdio>

#include "app/CommandLine.h"
#include "app/KeyWait.h"
#include "app/ProcessSetup.h"
#include "app/ReadParameters.h"
#include "run/TSimulationRun.h"

int main(int argc, char** argv) {
  PrepareProcess();
  const TCommand command = ParseCommandLine(argc, argv);
  switch (command) {
    case TCommand::Help:
      PrintUsage(stdout, "ldpcsim");
      return 0;
    case TCommand::Version:
      PrintVersion(stdout, "ldpcsim");
      return 0;
    case TCommand::Invalid:
      PrintUsage(stderr, "ldpcsim");
      return 2;
    case TCommand::Run:
    case TCommand::Resume:
      break;
  }
  // Unbuffered, so each report on standard output is written at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  TParameters params;
  const TParameterRead read = ReadParameters(params);
  if (read.Outcome != TParameterFile::Complete)
    return UnreadParametersStatus(read, command == TCommand::Resume, "ldpcsim");
  TRunOptions options;
  if (isatty(STDERR_FILENO)) options.ProgressTerminal = stderr;
  options.Resume = command == TCommand::Resume;
  const TRunOutcome outcome = RunSimulation(params, options);
  // A key is awaited only after a finished run; the exit status comes from the run either way.
  if (outcome.Finished) PromptAndWaitForKey(TKeySource::AnyInput);
  return outcome.ExitStatus;
}
