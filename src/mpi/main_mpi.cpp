#include <mpi.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/KeyWait.h"
#include "app/ProcessSetup.h"
#include "app/ReadParameters.h"
#include "code/TLDPCBlockDecoder.h"
#include "engine/FailureReason.h"
#include "engine/RunLength.h"
#include "engine/UsableCores.h"
#include "mpi/MpiCall.h"
#include "mpi/MpiProtocol.h"
#include "mpi/RankFingerprint.h"
#include "mpi/TMpiExecutor.h"
#include "mpi/TRemoteRanks.h"
#include "mpi/WorkerRank.h"
#include "phi/TPhiKernel.h"
#include "run/TSimulationRun.h"

using namespace mpiprotocol;

namespace {

// What the ranks agree on before the run: every rank's worker threads (known to rank 0 only) and
// the work of a run, which sets how often every rank wakes.
struct TAgreement {
  std::vector<int32_t> Threads;
  std::chrono::nanoseconds RunWork;
};

// Every rank tells rank 0 what it computes with `code` and how many worker threads it has; rank 0
// refuses the run when a rank's build differs from its own. Returns nothing when the run is
// refused.
std::optional<TAgreement> AgreeOnBuild(MPI_Comm comm, int rank, int ranks, int32_t threads,
                                       const TDvbS2Code& code) {
  TRankInfo mine;
  std::snprintf(mine.Fingerprint, sizeof mine.Fingerprint, "%s", RankFingerprint(code).c_str());
  mine.Threads = threads;
  std::vector<TRankInfo> all(rank == kCoordinator ? ranks : 0);
  CheckMpi(MPI_Gather(&mine, sizeof mine, MPI_BYTE, all.data(), sizeof mine, MPI_BYTE, kCoordinator,
                      comm),
           "MPI_Gather");
  // Whether the run is refused, and the nanoseconds of work of a run.
  int64_t decision[2] = {0, 0};
  TAgreement agreement;
  int64_t allThreads = 0;
  for (int r = 0; r < static_cast<int>(all.size()); ++r) {
    agreement.Threads.push_back(all[r].Threads);
    allThreads += all[r].Threads;
    if (std::strcmp(all[r].Fingerprint, mine.Fingerprint) == 0) continue;
    std::fprintf(stderr,
                 "%s: rank %d runs another build than rank 0 and could give other "
                 "counts (rank %d: %s; rank 0: %s); every rank must run the same build\n",
                 kProgramName, r, r, all[r].Fingerprint, mine.Fingerprint);
    decision[0] = 1;
  }
  decision[1] = RunWork(ranks, allThreads).count();
  CheckMpi(MPI_Bcast(decision, 2, MPI_INT64_T, kCoordinator, comm), "MPI_Bcast");
  if (decision[0]) return std::nullopt;
  agreement.RunWork = std::chrono::nanoseconds(decision[1]);
  return agreement;
}

// The launcher ends every rank with SIGTERM when one rank dies or the job is cancelled (a time
// limit, scancel): rank 0 says so before it dies of the signal.
void ReportTermination(int signal) {
  static const char kMessage[] =
      "ldpcsim-mpi: ended by SIGTERM (a rank died, or the job was cancelled); result.txt holds "
      "every report completed before\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// mpirun forwards SIGUSR1 and SIGUSR2 to every rank, and an mpirun started with its standard input
// and output closed (`<&- >&-`) writes rank 0's console into its own signal pipe, where each line
// feed reads as SIGUSR1. The program has no use for either signal: ignored, they end nothing, as a
// console write that fails ends nothing.
void IgnoreUserSignals() {
  std::signal(SIGUSR1, SIG_IGN);
  std::signal(SIGUSR2, SIG_IGN);
}

int RunCoordinator(MPI_Comm comm, int ranks, bool resume) {
  std::signal(SIGTERM, ReportTermination);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  TStartUp start;
  const TParameterRead read = ReadParameters(start.Params);
  start.Proceed = read.Outcome == TParameterFile::Complete ? 1 : 0;
  CheckMpi(MPI_Bcast(&start, sizeof start, MPI_BYTE, kCoordinator, comm), "MPI_Bcast");
  if (!start.Proceed) return UnreadParametersStatus(read, resume, kProgramName);
  TRunOptions options;
  options.Resume = resume;
  options.ProgramName = kProgramName;
  if (isatty(STDERR_FILENO)) options.ProgressTerminal = stderr;
  const auto agreement =
      AgreeOnBuild(comm, kCoordinator, ranks, options.Engine.Workers, start.Params.ChosenCode());
  if (!agreement) return 1;
  TRemoteRanks remote(comm, agreement->Threads);
  options.Engine.MakeExecutor = [&remote, workers = options.Engine.Workers,
                                 starter = options.Engine.StartThread,
                                 runWork = agreement->RunWork](const TLDPCBlockDecoder& code,
                                                               int32_t kst, int32_t iterations) {
    return std::make_unique<TMpiExecutor>(code, TPhiKernel::Best(), kst, iterations, workers,
                                          starter, remote, runWork);
  };
  const TRunOutcome outcome = RunSimulation(start.Params, options);
  remote.Stop();
  if (outcome.Finished) PromptAndWaitForKey(TKeySource::TerminalOnly);
  return outcome.ExitStatus;
}

int RunWorker(MPI_Comm comm, int rank) {
  TStartUp start;
  CheckMpi(MPI_Bcast(&start, sizeof start, MPI_BYTE, kCoordinator, comm), "MPI_Bcast");
  if (!start.Proceed) return 0;
  const int32_t threads = UsableCores();
  const auto agreement = AgreeOnBuild(comm, rank, 0, threads, start.Params.ChosenCode());
  if (!agreement) return 1;
  try {
    TLDPCBlockDecoder code(start.Params.ChosenCode());
    code.SetIterations(start.Params.iter);
    TThreadExecutor local(code, TPhiKernel::Best(), start.Params.kst, code.GetIterations(), threads,
                          TEngineOptions{}.StartThread);
    ServeCoordinator(comm, local, WorkerGap(agreement->RunWork));
  } catch (const TMpiFailure&) {
    throw;
  } catch (...) {
    // Rank 0 reports the failure, stops the run and ends with status 1; this rank ends with 0, so
    // that the launcher does not end the job before rank 0 has.
    ReportFailureAndAwaitStop(comm, FailureReason(std::current_exception()));
  }
  CheckMpi(MPI_Send(nullptr, 0, MPI_BYTE, kCoordinator, kTagStopped, comm), "MPI_Send");
  return 0;
}

}  // namespace

// Every MPI call of the program is made by the main thread of its rank.
int main(int argc, char** argv) {
  // Before MPI starts, so that none of its descriptors takes the place of a closed standard one.
  PrepareProcess();
  IgnoreUserSignals();
  int provided = 0;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
    std::fprintf(stderr, "%s: MPI cannot start\n", kProgramName);
    return 1;
  }
  int rank = 0;
  int ranks = 1;
  try {
    CheckMpi(MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN), "MPI_Comm_set_errhandler");
    CheckMpi(MPI_Comm_rank(MPI_COMM_WORLD, &rank), "MPI_Comm_rank");
    CheckMpi(MPI_Comm_size(MPI_COMM_WORLD, &ranks), "MPI_Comm_size");
  } catch (const TMpiFailure& e) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  if (provided < MPI_THREAD_FUNNELED) {
    if (rank == kCoordinator)
      std::fprintf(stderr,
                   "%s: the MPI library offers thread level %d, below MPI_THREAD_FUNNELED (%d) "
                   "that the decoding threads need\n",
                   kProgramName, provided, MPI_THREAD_FUNNELED);
    MPI_Finalize();
    return 1;
  }
  // Every rank reads the same command line; rank 0 alone answers it.
  const TCommand command = ParseCommandLine(argc, argv);
  int status = 0;
  if (command == TCommand::Help || command == TCommand::Version || command == TCommand::Invalid) {
    if (rank == kCoordinator && command == TCommand::Help) PrintUsage(stdout, kProgramName);
    if (rank == kCoordinator && command == TCommand::Version) PrintVersion(stdout, kProgramName);
    if (rank == kCoordinator && command == TCommand::Invalid) PrintUsage(stderr, kProgramName);
    status = command == TCommand::Invalid ? 2 : 0;
  } else {
    try {
      status = rank == kCoordinator
                   ? RunCoordinator(MPI_COMM_WORLD, ranks, command == TCommand::Resume)
                   : RunWorker(MPI_COMM_WORLD, rank);
    } catch (const std::exception&) {
      // Start-up failed, or MPI failed where the ranks cannot end in order: the job ends here.
      std::fprintf(stderr, "%s: rank %d: %s\n", kProgramName, rank,
                   FailureReason(std::current_exception()).c_str());
      MPI_Abort(MPI_COMM_WORLD, 1);
    }
  }
  MPI_Finalize();
  return status;
}
