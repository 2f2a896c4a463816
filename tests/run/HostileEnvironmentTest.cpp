#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include "RunSupport.h"
#include "phi/TPhiKernel.h"
#include "run/TSimulationRun.h"

using namespace runtest;
namespace fs = std::filesystem;

namespace {

// Two points of one block each, a progress and a final report per point: 30 lines.
const std::string kParam = ParamFile("0.6", "0.7", "0.1", 32400, 20, 0, 1, 2);

// The masked result file of an undisturbed run of kParam, made once.
const std::vector<std::string>& ReferenceLines() {
  static const std::vector<std::string> lines = [] {
    TRunDirectory dir;
    const TRun run = dir.Run(kParam.c_str());
    EXPECT_EQ(run.Status, 0);
    return MaskedLines(run.Result);
  }();
  return lines;
}

// The console of that run: the same lines but for one letter of the banner, then the prompt.
std::vector<std::string> ReferenceConsoleLines() {
  auto lines = ReferenceLines();
  lines[0] = "DVB-S2 Low-Density Parity-Check Codes Simulator";
  lines.push_back("strike any key to exit");
  return lines;
}

enum class TResultFileAfter {
  Complete,    // every report, once
  CutShort,    // the beginning of every report, cut at the file-size limit
  NotCreated,  // no regular result.txt
};

struct THostileCase {
  const char* Name;
  std::function<void(const fs::path&)> Prepare;
  std::string Prefix;
  std::string Input;
  std::string Output;
  int Status;
  std::string Stderr;  // as written, when standard error goes to stderr.txt
  TResultFileAfter Result;
  bool ConsoleComplete;  // stdout.txt holds every report
};

void PrintTo(const THostileCase& c, std::ostream* os) {
  *os << c.Name;
}

const std::string kCaptured = "> stdout.txt 2> stderr.txt";
const std::string kNotRegular =
    "ldpcsim: cannot create result.txt: not a regular file; reporting on the console only\n";
// A FIFO or device must never hold the run up: the command is ended after this.
const std::string kDeadline = "timeout 60 ";

void Nothing(const fs::path&) {}

const THostileCase kCases[] = {
    // Descriptors closed at start-up must not become the result file's.
    {"StandardOutputClosed", Nothing, "", "< /dev/null", ">&- 2> stderr.txt", 0, "",
     TResultFileAfter::Complete, false},
    {"AllStandardDescriptorsClosed", Nothing, "", "<&-", ">&- 2>&-", 0, "",
     TResultFileAfter::Complete, false},
    // A full disk, as a file-size limit: the file keeps what reached it, the console the rest.
    {"ResultFileWriteFails", Nothing, "ulimit -f 1 && ", "< /dev/null", kCaptured, 1,
     "ldpcsim: cannot write result.txt: File too large; reporting on the console only\n",
     TResultFileAfter::CutShort, false},
    {"ResultFileLinksToDevFull",
     [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "result.txt"); }, kDeadline,
     "< /dev/null", kCaptured, 1, kNotRegular, TResultFileAfter::NotCreated, true},
    {"ResultFileIsFifoWithoutReader",
     [](const fs::path& dir) { mkfifo((dir / "result.txt").c_str(), 0644); }, kDeadline,
     "< /dev/null", kCaptured, 1, kNotRegular, TResultFileAfter::NotCreated, true},
    {"ResultFileIsDirectory", [](const fs::path& dir) { fs::create_directory(dir / "result.txt"); },
     "", "< /dev/null", kCaptured, 1, kNotRegular, TResultFileAfter::NotCreated, true},
};

class HostileEnvironment : public testing::TestWithParam<THostileCase> {};

TEST_P(HostileEnvironment, NoReportLostOrDoubledAndLossReported) {
  const THostileCase& c = GetParam();
  TRunDirectory dir;
  c.Prepare(dir.Dir());
  const TRun run = dir.Run(kParam.c_str(), c.Prefix, c.Input, c.Output);
  EXPECT_EQ(run.Status, c.Status);
  if (c.Output.find("2> stderr.txt") != std::string::npos) {
    EXPECT_EQ(run.Stderr, c.Stderr);
  }
  const auto& reference = ReferenceLines();
  switch (c.Result) {
    case TResultFileAfter::Complete:
      EXPECT_EQ(MaskedLines(run.Result), reference);
      break;
    case TResultFileAfter::CutShort: {
      ASSERT_EQ(run.Result.size(), 512u) << "the limit of `ulimit -f 1`";
      auto lines = MaskedLines(run.Result);
      lines.pop_back();  // the line cut in the middle
      ASSERT_LT(lines.size(), reference.size());
      EXPECT_EQ(lines,
                std::vector<std::string>(reference.begin(), reference.begin() + lines.size()));
      break;
    }
    case TResultFileAfter::NotCreated:
      EXPECT_FALSE(run.HasResult);
      break;
  }
  if (c.ConsoleComplete) {
    EXPECT_EQ(MaskedLines(run.Stdout), ReferenceConsoleLines());
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, HostileEnvironment, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A param.dat that is not a regular file is no parameter file: the program ends at once.
TEST(HostileEnvironment, ParameterFileNotRegularEndsSilently) {
  const std::function<void(const fs::path&)> prepares[] = {
      [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
      [](const fs::path& p) { mkfifo(p.c_str(), 0644); },
  };
  for (const auto& prepare : prepares) {
    TRunDirectory dir;
    prepare(dir.Dir() / "param.dat");
    const TRun run = dir.Run(nullptr, kDeadline);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Stdout, "");
    EXPECT_EQ(run.Stderr, "");
    EXPECT_FALSE(fs::exists(dir.Dir() / "result.txt"));
  }
}

// A console whose reader has gone (`ldpcsim | head -1`) stops nothing.
TEST(HostileEnvironment, ConsoleReaderGoneStopsNothing) {
  TRunDirectory dir;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  close(pipeEnds[0]);
  const int input = open("/dev/null", O_RDONLY);
  const pid_t pid = dir.Start(kParam.c_str(), input, pipeEnds[1]);
  close(input);
  close(pipeEnds[1]);
  ASSERT_GT(pid, 0);
  const int status = WaitForExit(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(MaskedLines(ReadFile(dir.Dir() / "result.txt")), ReferenceLines());
}

// A second run in the directory of a running one is refused and leaves its result file alone.
TEST(HostileEnvironment, SecondRunInSameDirectoryIsRefused) {
  TRunDirectory dir;
  const auto longRun = ParamFile("0.0", "3.0", "0.1", 100 * 32400, 1000, 0, 1, 50);
  bool started = false;
  const pid_t first = StartAndAwait(dir, longRun, "Start time", started);
  ASSERT_GT(first, 0);
  const fs::path result = dir.Dir() / "result.txt";
  const std::string before = ReadFile(result);

  const int probe = open(result.c_str(), O_RDONLY);
  const bool locked = probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (probe >= 0) close(probe);
  // Its own console files: the first run still writes to stdout.txt.
  const TRun second = dir.Run(nullptr, "", "< /dev/null", "> second.txt 2> second-error.txt");
  const bool firstStillRunning = !HasEnded(first);
  kill(first, SIGINT);
  WaitForExit(first);

  ASSERT_TRUE(started && firstStillRunning);
  EXPECT_TRUE(locked) << "the running program holds no lock on result.txt";
  EXPECT_EQ(second.Status, 1);
  EXPECT_EQ(ReadFile(dir.Dir() / "second-error.txt"),
            "ldpcsim: result.txt is in use by another run in this directory\n");
  EXPECT_EQ(ReadFile(dir.Dir() / "second.txt"), "");
  EXPECT_TRUE(ReadFile(result).starts_with(before));
}

// A thread start that fails half-way: the threads already started are stopped and joined and
// everything built is freed (the sanitizer builds see a leak or a use after free).
TEST(HostileEnvironment, FailedThreadStartLeavesNothingBehind) {
  TRunDirectory dir;
  const std::string path = (dir.Dir() / "result.txt").string();
  FILE* console = std::tmpfile();
  TParameters params;
  params.iter = 2;
  TRunOptions options;
  options.Engine.Workers = 3;
  options.Console = console;
  options.ResultPath = path.c_str();
  int started = 0;
  options.Engine.StartThread = [&started](std::function<void()> body) {
    if (started == 2)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    ++started;
    return std::thread(std::move(body));
  };
  testing::internal::CaptureStderr();
  const TRunOutcome outcome = RunSimulation(params, options);
  const std::string error = testing::internal::GetCapturedStderr();
  std::fclose(console);
  EXPECT_EQ(outcome.ExitStatus, 1);
  EXPECT_FALSE(outcome.Finished);
  EXPECT_TRUE(error.starts_with("ldpcsim: cannot start the decoding threads: ")) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1);
  EXPECT_EQ(MaskedLines(ReadFile(path)).size(), 7u) << "header only";
}

// A worker thread that fails in the middle of a point: the run stops there as an interrupted one
// does, the result file holding whole reports only, and one line names the program and the reason.
std::atomic<int32_t> phiCallsBeforeFailure{0};
std::exception_ptr phiFailure;

void PhiThatFails(const float* x, double* phi, double* bound, int32_t n) {
  if (phiCallsBeforeFailure.fetch_sub(1) <= 0) std::rethrow_exception(phiFailure);
  TPhiKernel::Scalar().PhiWithBound(x, phi, bound, n);
}

TEST(HostileEnvironment, WorkerFailureStopsTheRunWithOneLine) {
  struct Case {
    std::exception_ptr failure;
    const char* program;
    std::string line;
  };
  const Case cases[] = {
      {std::make_exception_ptr(std::bad_alloc()), "ldpcsim", "ldpcsim: out of memory\n"},
      {std::make_exception_ptr(std::runtime_error("disk on fire")), "ldpcsim-mpi",
       "ldpcsim-mpi: disk on fire\n"},
  };
  TPhiKernel failing = TPhiKernel::Scalar();
  failing.PhiWithBound = PhiThatFails;
  for (const Case& c : cases) {
    TRunDirectory dir;
    const std::string path = (dir.Dir() / "result.txt").string();
    FILE* console = std::tmpfile();
    TParameters params;
    params.EbN0_low = params.EbN0_high = 0.6f;
    params.volume = 40 * 32400;
    params.showStep = 1;
    params.iter = 1;
    TRunOptions options;
    options.Engine.Workers = 2;
    options.Engine.Kernel = &failing;
    options.Console = console;
    options.ResultPath = path.c_str();
    options.ProgramName = c.program;
    // A block's one iteration evaluates Phi in a few hundred calls: the failure comes after the
    // first blocks are committed.
    phiCallsBeforeFailure = 3000;
    phiFailure = c.failure;
    testing::internal::CaptureStderr();
    const TRunOutcome outcome = RunSimulation(params, options);
    const std::string error = testing::internal::GetCapturedStderr();
    std::fclose(console);
    EXPECT_EQ(outcome.ExitStatus, 1);
    EXPECT_EQ(error, c.line);
    const std::string result = ReadFile(path);
    EXPECT_GE(ExpectCompleteReports(result), 1) << result;
    EXPECT_EQ(result.find("  Blocks = "), std::string::npos) << "no final report: " << result;
  }
}

// A calendar clock that steps back during the run: elapsed times come from the monotonic clock,
// the start-time line from the calendar.
class TSteppingClock final : public TClock {
 public:
  TClockReading ReadCalendar() const override {
    const TClockReading now = Calendar;
    Calendar.Seconds -= 3;
    return now;
  }
  TClockReading ReadMonotonic() const override {
    const TClockReading now = Monotonic;
    Monotonic.Seconds += 1;
    Monotonic.Milliseconds = static_cast<uint16_t>(Monotonic.Milliseconds + 250);
    return now;
  }
  mutable TClockReading Calendar{1'700'000'000, 42};
  mutable TClockReading Monotonic{100, 0};
};

TEST(HostileEnvironment, CalendarClockSteppedBackLeavesTimesPositive) {
  TRunDirectory dir;
  const std::string path = (dir.Dir() / "result.txt").string();
  FILE* console = std::tmpfile();
  TParameters params;
  params.EbN0_low = params.EbN0_high = 0.6f;
  params.volume = 32400;
  params.showStep = 0;
  params.iter = 1;
  TSteppingClock clock;
  char start[25];
  CalendarText(clock.Calendar, start);
  TRunOptions options;
  options.Engine.Plain = true;
  options.Console = console;
  options.ResultPath = path.c_str();
  options.Clock = &clock;
  EXPECT_EQ(RunSimulation(params, options).ExitStatus, 0);
  std::fclose(console);
  const std::string result = ReadFile(path);
  EXPECT_NE(result.find("Start time: " + std::string(start, 19) + ".042\n"), std::string::npos);
  // The start reading is 100.000 s, the report's 101.250 s: 32400 bits in 1.25 s.
  EXPECT_NE(result.find("  Modeling time: 1.250 s\n  Decoding speed:  25.92 kbps\n"),
            std::string::npos)
      << result;
}

}  // namespace
