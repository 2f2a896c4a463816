#include <dirent.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "RunSupport.h"

using namespace runtest;

namespace {

const std::string kMpirun = std::string(LDPCSIM_MPIEXEC) + " --allow-run-as-root --oversubscribe";

struct TMpiCase {
  const char* Name;
  std::string Param;
};

void PrintTo(const TMpiCase& c, std::ostream* os) {
  *os << c.Name;
}

const TMpiCase kCases[] = {
    // Every block fails: each point ends on its second block error with later blocks out on
    // other ranks, and the next point must draw the information bits the sequential run draws;
    // a progress report after every block.
    {"StopWithBlocksInFlight", ParamFile("0.4", "0.6", "0.2", 10 * 32400, 2, 7, 1, 3)},
    // A volume that is not a multiple of K (six blocks), points that end on volume and on
    // maxBlockErr, progress every other block, enough blocks to cross chunks of the noise stream.
    {"VolumeNotMultipleOfBlock", ParamFile("1.0", "1.3", "0.15", 5 * 32400 + 1, 3, 5, 2, 15)},
    // Codes other than the default, named by the ninth line: every rank decodes the code rank 0
    // read.
    {"NormalThreeFifths", ParamFile("0.6", "1.0", "0.2", 6 * 38880, 2, 7, 1, 3) + "code=3/5\n"},
    {"ShortTwoThirds",
     ParamFile("1.0", "1.6", "0.3", 5 * 10800 + 1, 3, 5, 2, 5) + "code=2/3 short\n"},
};

// The masked result file of ldpcsim on the case, made once per case.
const std::vector<std::string>& Sequential(const TMpiCase& c) {
  static std::map<std::string, std::vector<std::string>> made;
  auto found = made.find(c.Name);
  if (found == made.end()) {
    TRunDirectory dir;
    const TRun run = dir.Run(c.Param.c_str());
    EXPECT_EQ(run.Status, 0);
    found = made.emplace(c.Name, MaskedLines(run.Result)).first;
  }
  return found->second;
}

// Runs `command` (mpirun and its arguments) in `dir` with standard input from /dev/null and the
// outputs in stdout.txt and stderr.txt; returns the exit status.
int RunIn(const TRunDirectory& dir, const std::string& command) {
  const std::string line =
      "cd '" + dir.Dir().string() + "' && " + command + " < /dev/null > stdout.txt 2> stderr.txt";
  const int raw = std::system(line.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string MpirunCommand(int ranks, const std::string& options = "") {
  return kMpirun + " " + options + " -n " + std::to_string(ranks) + " '" + LDPCSIM_MPI_BINARY + "'";
}

class MpiRun : public testing::TestWithParam<TMpiCase> {};

// Whatever the number of ranks, result.txt is ldpcsim's but for the times, and the console
// shows it too.
TEST_P(MpiRun, SameResultFileAsOneProcess) {
  const auto& expected = Sequential(GetParam());
  ASSERT_GT(expected.size(), 8u);
  for (int ranks : {1, 2, 3, 4}) {
    TRunDirectory dir;
    WriteFile(dir.Dir() / "param.dat", GetParam().Param);
    EXPECT_EQ(RunIn(dir, MpirunCommand(ranks)), 0) << ranks << " ranks";
    EXPECT_EQ(MaskedLines(ReadFile(dir.Dir() / "result.txt")), expected) << ranks << " ranks";
    EXPECT_TRUE(ReadFile(dir.Dir() / "stdout.txt").ends_with("strike any key to exit"));
    EXPECT_EQ(ReadFile(dir.Dir() / "stderr.txt"), "") << ranks << " ranks";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MpiRun, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MpiRunOverTcp, SameResultFileAsOneProcess) {
  const TMpiCase& c = kCases[1];
  TRunDirectory dir;
  WriteFile(dir.Dir() / "param.dat", c.Param);
  EXPECT_EQ(RunIn(dir, MpirunCommand(2, "--mca btl tcp,self")), 0);
  EXPECT_EQ(MaskedLines(ReadFile(dir.Dir() / "result.txt")), Sequential(c));
}

// What the shell gives mpirun, from cases where the job was lost: where mpirun itself ends the
// job, the command line docs/cluster.md gives instead.
struct TLauncherCase {
  const char* Name;
  std::string Redirections;
};

void PrintTo(const TLauncherCase& c, std::ostream* os) {
  *os << c.Name;
}

const TLauncherCase kLauncherCases[] = {
    // `| head -1` ends the job: mpirun aborts after a few writes into the pipe whose reader has
    // gone. A reader to the end of the output does not.
    {"ConsoleReadToTheEnd", "< /dev/null 2> stderr.txt | sed -n 1p > first.txt"},
    // mpirun's own signal pipe takes the closed descriptors: it reads rank 0's line feeds back as
    // SIGUSR1 and forwards them to every rank.
    {"InputAndOutputClosed", "<&- >&- 2> stderr.txt"},
    {"AllStandardDescriptorsClosed", "<&- >&- 2>&-"},
    // mpirun's standard input is then its signal pipe, which never ends: rank 0 must not wait
    // for a key from it.
    {"InputClosed", "<&- > stdout.txt 2> stderr.txt"},
};

// Every block a progress report, so that the console has many lines.
const TMpiCase kLauncherRun{"LauncherRun",
                            ParamFile("1.0", "1.3", "0.15", 5 * 32400 + 1, 3, 5, 1, 2)};

class MpiLauncher : public testing::TestWithParam<TLauncherCase> {};

// However mpirun's descriptors are left, the job ends with status 0 and every report in
// result.txt.
TEST_P(MpiLauncher, JobEndsWithEveryReport) {
  const auto& expected = Sequential(kLauncherRun);
  TRunDirectory dir;
  WriteFile(dir.Dir() / "param.dat", kLauncherRun.Param);
  // A job that waits for ever is ended, failing the test.
  const std::string line = "cd '" + dir.Dir().string() + "' && { timeout 120 " + MpirunCommand(2) +
                           "; echo $? > status.txt; } " + GetParam().Redirections;
  std::system(line.c_str());
  EXPECT_EQ(ReadFile(dir.Dir() / "status.txt"), "0\n");
  EXPECT_EQ(MaskedLines(ReadFile(dir.Dir() / "result.txt")), expected);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, MpiLauncher, testing::ValuesIn(kLauncherCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A run cut in the middle of its second point (by a file-size limit, the resume record staying at
// the last whole report) and resumed on two ranks ends as ldpcsim's; the resume goes through
// the record as ldpcsim's does: a param.dat other than the cut run's is refused, every byte kept.
TEST(MpiRunResume, EndsAsOneProcessRun) {
  const TMpiCase& c = kCases[1];
  const auto& expected = Sequential(c);
  TRunDirectory dir;
  WriteFile(dir.Dir() / "param.dat", c.Param);
  EXPECT_EQ(RunIn(dir, MpirunCommand(2)), 0);
  const std::string full = ReadFile(dir.Dir() / "result.txt");
  const size_t secondPoint = full.find("EbN0=", full.find("EbN0=") + 1);
  const size_t cut = full.find("  --Decoding", secondPoint);
  ASSERT_NE(cut, std::string::npos);
  // Cut by ldpcsim: a file-size limit would stop mpirun's own files too.
  EXPECT_EQ(RunIn(dir, "prlimit --fsize=" + std::to_string(cut + 5) + " '" + LDPCSIM_BINARY + "'"),
            1);
  const std::string kept = ReadFile(dir.Dir() / "result.txt");
  const std::string record = ReadFile(dir.Dir() / "result.txt.resume");
  ASSERT_EQ(kept.size(), cut + 5);

  WriteFile(dir.Dir() / "param.dat", ParamFile("1.0", "1.3", "0.15", 5 * 32400 + 1, 3, 6, 2, 15));
  EXPECT_EQ(RunIn(dir, MpirunCommand(2) + " --resume"), 1);
  // mpirun may add a notice of its own after rank 0's line.
  const std::string refusal = ReadFile(dir.Dir() / "stderr.txt");
  EXPECT_TRUE(
      refusal.starts_with("ldpcsim-mpi: cannot resume: result.txt: param.dat is not the "
                          "cut run's: kst is 6, was 5\n"))
      << refusal;
  EXPECT_EQ(ReadFile(dir.Dir() / "result.txt"), kept);
  EXPECT_EQ(ReadFile(dir.Dir() / "result.txt.resume"), record);

  WriteFile(dir.Dir() / "param.dat", c.Param);
  EXPECT_EQ(RunIn(dir, MpirunCommand(2) + " --resume"), 0);
  EXPECT_EQ(MaskedLines(ReadFile(dir.Dir() / "result.txt")), expected);
}

// --resume without param.dat is an error, so that a resubmitting batch job does not take the
// run for done.
TEST(MpiRunResume, MissingParameterFileIsAnError) {
  TRunDirectory dir;
  EXPECT_NE(RunIn(dir, MpirunCommand(2) + " --resume"), 0);
  const std::string stderrText = ReadFile(dir.Dir() / "stderr.txt");
  EXPECT_TRUE(
      stderrText.starts_with("ldpcsim-mpi: cannot resume: param.dat is missing, "
                             "unreadable or shorter than eight lines\n"))
      << stderrText;
  EXPECT_FALSE(std::filesystem::exists(dir.Dir() / "result.txt"));
}

// Without a complete param.dat every rank ends at once, as ldpcsim does.
TEST(MpiRunStartUp, MissingParameterFileEndsEveryRankSilently) {
  TRunDirectory dir;
  EXPECT_EQ(RunIn(dir, MpirunCommand(3)), 0);
  EXPECT_EQ(ReadFile(dir.Dir() / "stdout.txt"), "");
  EXPECT_EQ(ReadFile(dir.Dir() / "stderr.txt"), "");
  EXPECT_FALSE(std::filesystem::exists(dir.Dir() / "result.txt"));
}

// A rank of another build could give other counts: the run is refused before result.txt is
// touched. Each rank's fingerprint is taken with the code of the run, and names it.
TEST(MpiRunStartUp, RankOfAnotherBuildIsRefused) {
  for (const TMpiCase& c : {kCases[0], kCases[3]}) {
    const std::string code = c.Param.ends_with("code=2/3 short\n") ? "short 2/3" : "normal 1/2";
    TRunDirectory dir;
    WriteFile(dir.Dir() / "param.dat", c.Param);
    WriteFile(dir.Dir() / "result.txt", "an earlier run\n");
    const std::string mixed =
        kMpirun + " -n 1 '" + LDPCSIM_MPI_BINARY + "' : -n 1 '" + LDPCSIM_MPI_OTHER_BUILD + "'";
    EXPECT_NE(RunIn(dir, mixed), 0) << c.Name;
    const std::string error = ReadFile(dir.Dir() / "stderr.txt");
    EXPECT_NE(error.find("ldpcsim-mpi: rank 1 runs another build than rank 0"), std::string::npos)
        << error;
    EXPECT_NE(error.find(", " + code + ", check "), std::string::npos) << error;
    EXPECT_EQ(ReadFile(dir.Dir() / "result.txt"), "an earlier run\n") << c.Name;
  }
}

// A code line that names no code ends every rank before result.txt is touched, with rank 0's
// line on standard error.
TEST(MpiRunStartUp, UnknownCodeEndsEveryRank) {
  TRunDirectory dir;
  WriteFile(dir.Dir() / "param.dat", kCases[0].Param + "code=7/8\n");
  WriteFile(dir.Dir() / "result.txt", "an earlier run\n");
  EXPECT_EQ(RunIn(dir, MpirunCommand(3)), 1);
  const std::string error = ReadFile(dir.Dir() / "stderr.txt");
  EXPECT_TRUE(error.starts_with("ldpcsim-mpi: param.dat, line 9: \"code=7/8\" names no code: "))
      << error;
  EXPECT_EQ(error.find("ldpcsim-mpi", 1), std::string::npos) << error;
  EXPECT_EQ(ReadFile(dir.Dir() / "result.txt"), "an earlier run\n");
}

// The process id of the rank `rank` of an MPI job running in `dir`, or 0.
pid_t RankProcess(const std::filesystem::path& dir, int rank) {
  const std::string wanted = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path() / "cwd", error) != dir || error) continue;
    std::string environment = ReadFile(entry.path() / "environ");
    for (char& c : environment)
      if (c == '\0') c = '\n';
    if (("\n" + environment).find("\n" + wanted + "\n") != std::string::npos)
      return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

// A rank that dies ends the job with a non-zero status and a message from rank 0; result.txt
// holds only whole reports.
TEST(MpiRunFaults, RankDeathEndsJobWithWholeReports) {
  TRunDirectory dir;
  WriteFile(dir.Dir() / "param.dat", ParamFile("0.0", "3.0", "0.1", 100 * 32400, 1000, 0, 1, 50));
  const pid_t job = fork();
  if (job == 0) {
    const std::string line = "cd '" + dir.Dir().string() + "' && exec " + MpirunCommand(2) +
                             " < /dev/null > stdout.txt 2> stderr.txt";
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(job, 0);
  const std::filesystem::path result = dir.Dir() / "result.txt";
  pid_t worker = 0;
  const bool reported = WaitUntil([&] {
    worker = RankProcess(std::filesystem::canonical(dir.Dir()), 1);
    return (worker > 0 && Contains(result, "\n  --")) || HasEnded(job);
  });
  if (reported && worker > 0) kill(worker, SIGKILL);
  const int status = WaitForExit(job);
  ASSERT_TRUE(reported && worker > 0) << "no progress report while both ranks ran";
  ASSERT_NE(status, -1) << "the job goes on without its rank";
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_NE(ReadFile(dir.Dir() / "stderr.txt").find("ldpcsim-mpi: ended by SIGTERM"),
            std::string::npos)
      << ReadFile(dir.Dir() / "stderr.txt");
  EXPECT_GE(ExpectCompleteReports(ReadFile(result)), 1);
}

// A worker rank whose decoding threads cannot start tells rank 0, which stops the run with one
// line naming the rank and the reason and exits 1; every rank ends, and result.txt holds whole
// reports only.
TEST(MpiRunFaults, WorkerRankFailureEndsRunWithOneLine) {
  TRunDirectory dir;
  WriteFile(dir.Dir() / "param.dat", ParamFile("0.0", "3.0", "0.1", 100 * 32400, 1000, 0, 1, 50));
  const std::string job = kMpirun + " -n 1 '" + LDPCSIM_MPI_BINARY + "' : -n 1 env LD_PRELOAD='" +
                          LDPCSIM_FAIL_STD_THREADS + "' '" + LDPCSIM_MPI_BINARY + "'";
  EXPECT_EQ(RunIn(dir, job), 1);
  // What follows the line is the launcher's own notice of rank 0's status.
  const std::string error = ReadFile(dir.Dir() / "stderr.txt");
  EXPECT_TRUE(
      error.starts_with("ldpcsim-mpi: rank 1: cannot start the decoding threads: "
                        "Resource temporarily unavailable\n"))
      << error;
  EXPECT_EQ(error.find("ldpcsim-mpi", 1), std::string::npos) << error;
  ExpectCompleteReports(ReadFile(dir.Dir() / "result.txt"));
  EXPECT_EQ(ReadFile(dir.Dir() / "stdout.txt").find("strike any key"), std::string::npos);
}

}  // namespace
