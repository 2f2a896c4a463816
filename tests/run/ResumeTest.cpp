#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "RunSupport.h"
#include "app/ReadParameters.h"
#include "run/TSimulationRun.h"

using namespace runtest;

namespace {

const std::string kCaptured = "> stdout.txt 2> stderr.txt";

// Three points of progress after every block, each ending on its fourth block error while later
// blocks are being decoded; and three points of progress every third block whose volume (six
// blocks) is not a multiple of a block: the first ends on maxBlockErr before any progress, the
// second on maxBlockErr after one, the third on volume after two.
const std::string kEveryBlock = ParamFile("0.6", "1.0", "0.2", 200000, 4, 3, 1, 3);
const std::string kEveryThird = ParamFile("1.6", "2.0", "0.2", 5 * 32400 + 1, 2, 5, 3, 12);

// The result file of an uninterrupted run, made once per parameter file.
const std::string& Uninterrupted(const std::string& param) {
  static std::map<std::string, std::string> made;
  auto found = made.find(param);
  if (found == made.end()) {
    TRunDirectory dir;
    const TRun run = dir.Run(param.c_str());
    EXPECT_EQ(run.Status, 0);
    found = made.emplace(param, run.Result).first;
  }
  return found->second;
}

// The first `lines` whole lines of `text`, then `tail` (a cut line).
std::string Cut(const std::string& text, size_t lines, const std::string& tail) {
  size_t end = 0;
  for (size_t i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end) + tail;
}

// The line number (from 1) of the n-th line that starts with `prefix`.
size_t LineOf(const std::string& text, const std::string& prefix, int n) {
  std::istringstream in(text);
  size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.starts_with(prefix) && --n == 0) return number;
  }
  return 0;
}

struct TCutCase {
  const char* Name;
  const std::string* Param;
  std::function<size_t(const std::string&)> Lines;  // whole lines kept
  std::string Tail;                                 // what the cut leaves of the next line
};

void PrintTo(const TCutCase& c, std::ostream* os) {
  *os << c.Name;
}

const TCutCase kCuts[] = {
    {"HeaderOnly", &kEveryBlock, [](const std::string&) { return size_t{7}; }, ""},
    {"DuringFirstPoint", &kEveryBlock,
     [](const std::string& t) { return LineOf(t, "  --Decoding", 2) + 1; }, "  --Blo"},
    // The progress report of the block that brings the point to maxBlockErr: only the final
    // report of the point is left.
    {"AtProgressOfStoppingBlock", &kEveryBlock,
     [](const std::string& t) { return LineOf(t, "  --Decoding", 4) + 1; }, ""},
    {"InsideFinalReport", &kEveryBlock,
     [](const std::string& t) { return LineOf(t, "  Blocks", 1) + 1; }, "  Modeling ti"},
    {"RightAfterFinalReport", &kEveryBlock,
     [](const std::string& t) { return LineOf(t, "  Decoding", 2) + 1; }, ""},
    {"AfterPointLine", &kEveryBlock, [](const std::string& t) { return LineOf(t, "EbN0=", 3); },
     "  --Blocks = 1 Bits"},
    {"EveryThirdBlockMidPoint", &kEveryThird,
     [](const std::string& t) { return LineOf(t, "  --Decoding", 2) + 1; }, ""},
    {"EveryThirdBlockLastPoint", &kEveryThird,
     [](const std::string& t) { return LineOf(t, "EbN0=", 3) + 2; }, "  --ChBER"},
};

class ResumeAfterCut : public testing::TestWithParam<TCutCase> {};

// A run cut at any moment and resumed ends with the file of an uninterrupted run, apart from
// times: the kept part is the file up to its last whole report, and the counts go on from there.
TEST_P(ResumeAfterCut, EndsAsUninterruptedRun) {
  const TCutCase& c = GetParam();
  const std::string& full = Uninterrupted(*c.Param);
  const size_t lines = c.Lines(full);
  ASSERT_GE(lines, 7u) << "the cut's line is not in the uninterrupted file";
  TRunDirectory dir;
  WriteFile(dir.Dir() / "result.txt", Cut(full, lines, c.Tail));
  const TRun run = dir.Run(c.Param->c_str(), "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(MaskedLines(run.Result), MaskedLines(full));
}

INSTANTIATE_TEST_SUITE_P(Cuts, ResumeAfterCut, testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.Name); });

// The plain sequential loop resumes alike: its generators are set to the block after the cut.
TEST(Resume, SequentialLoopEndsAsUninterruptedRun) {
  const std::string& full = Uninterrupted(kEveryThird);
  TRunDirectory dir;
  const std::string path = (dir.Dir() / "result.txt").string();
  WriteFile(path, Cut(full, LineOf(full, "  --Decoding", 3) + 1, ""));
  TParameters params;
  WriteFile(dir.Dir() / "param.dat", kEveryThird);
  ASSERT_TRUE(ReadParameters(params, (dir.Dir() / "param.dat").c_str()));
  FILE* console = std::tmpfile();
  TRunOptions options;
  options.Engine.Plain = true;
  options.Resume = true;
  options.Console = console;
  options.ResultPath = path.c_str();
  EXPECT_EQ(RunSimulation(params, options).ExitStatus, 0);
  std::fclose(console);
  EXPECT_EQ(MaskedLines(ReadFile(path)), MaskedLines(full));
}

// A run ended by SIGINT in the middle of a point goes on where its file ends.
TEST(Resume, AfterInterruptEndsAsUninterruptedRun) {
  const std::string param = ParamFile("0.6", "1.0", "0.2", 6 * 32400, 100, 3, 1, 3);
  TRunDirectory dir;
  bool reported = false;
  const pid_t pid = StartAndAwait(dir, param, "\n  --", reported);
  ASSERT_GT(pid, 0);
  kill(pid, SIGINT);
  WaitForExit(pid);
  ASSERT_TRUE(reported) << "ended before its first progress report";
  const TRun run = dir.Run(nullptr, "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(MaskedLines(run.Result), MaskedLines(Uninterrupted(param)));
}

TEST(Resume, FinishedRunIsLeftAlone) {
  const std::string& full = Uninterrupted(kEveryThird);
  TRunDirectory dir;
  WriteFile(dir.Dir() / "result.txt", full);
  const TRun run = dir.Run(kEveryThird.c_str(), "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Stdout, "ldpcsim: the run in result.txt has finished; nothing to resume\n");
  EXPECT_EQ(run.Result, full);
}

struct TRefusalCase {
  const char* Name;
  std::string Param;                               // param.dat of the resuming run
  std::function<std::string(std::string)> Damage;  // applied to the interrupted file
  std::string Reason;                              // part of the one line on standard error
};

void PrintTo(const TRefusalCase& c, std::ostream* os) {
  *os << c.Name;
}

std::string Same(std::string text) {
  return text;
}

const TRefusalCase kRefusals[] = {
    {"OtherKst", ParamFile("0.6", "1.0", "0.2", 200000, 4, 4, 1, 3), Same,
     "the channel errors of its first report differ"},
    {"OtherIter", ParamFile("0.6", "1.0", "0.2", 200000, 4, 3, 1, 4), Same,
     "line 6 differs from this param.dat's header"},
    {"OtherSweep", ParamFile("0.6", "1.0", "0.1", 200000, 4, 3, 1, 3), Same,
     "is not this param.dat's next point line, EbN0=0.70 (EsN0=-2.31)"},
    {"OtherShowStep", ParamFile("0.6", "1.0", "0.2", 200000, 4, 3, 2, 3), Same,
     "holds counts that this param.dat's run cannot reach"},
    {"CountEditedInTheMiddle", kEveryBlock,
     [](std::string text) {
       const size_t at = text.find("LDPCErr = ", text.find("  --Blocks = 2"));
       text[at + 10] = text[at + 10] == '9' ? '8' : '9';
       return text;
     },
     "starts a damaged report"},
    {"LineRemovedInTheMiddle", kEveryBlock,
     [](std::string text) {
       const size_t at = text.find("  --ChBER", text.find("  --Blocks = 2"));
       return text.erase(at, text.find('\n', at) + 1 - at);
     },
     "starts a damaged report"},
};

class ResumeRefused : public testing::TestWithParam<TRefusalCase> {};

// A result file that is not this param.dat's, or is damaged before its last report: one line
// saying what does not match, status 1, the file untouched.
TEST_P(ResumeRefused, SaysWhatDiffersAndLeavesFileUntouched) {
  const TRefusalCase& c = GetParam();
  const std::string& full = Uninterrupted(kEveryBlock);
  const std::string interrupted = c.Damage(Cut(full, LineOf(full, "  --Decoding", 6) + 1, ""));
  TRunDirectory dir;
  WriteFile(dir.Dir() / "result.txt", interrupted);
  const TRun run = dir.Run(c.Param.c_str(), "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(run.Stderr.starts_with(
      "ldpcsim: cannot resume: result.txt does not belong to this param.dat: "))
      << run.Stderr;
  EXPECT_NE(run.Stderr.find(c.Reason), std::string::npos) << run.Stderr;
  EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), 1);
  EXPECT_EQ(run.Result, interrupted);
}

INSTANTIATE_TEST_SUITE_P(Files, ResumeRefused, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Resume, LockedOrMissingFileIsRefused) {
  TRunDirectory dir;
  const TRun missing = dir.Run(kEveryBlock.c_str(), "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(missing.Status, 1);
  EXPECT_EQ(missing.Stderr, "ldpcsim: cannot resume: result.txt: No such file or directory\n");
  EXPECT_FALSE(missing.HasResult);

  const std::string interrupted = Cut(Uninterrupted(kEveryBlock), 20, "");
  WriteFile(dir.Dir() / "result.txt", interrupted);
  const int held = open((dir.Dir() / "result.txt").c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const TRun locked = dir.Run(nullptr, "", "< /dev/null", kCaptured, "--resume");
  close(held);
  EXPECT_EQ(locked.Status, 1);
  EXPECT_EQ(locked.Stderr, "ldpcsim: result.txt is in use by another run in this directory\n");
  EXPECT_EQ(locked.Result, interrupted);
}

struct TArgumentCase {
  const char* Name;
  std::string Arguments;
  int Status;
  std::string StdoutStart;
  std::string StderrStart;
};

void PrintTo(const TArgumentCase& c, std::ostream* os) {
  *os << c.Name;
}

const TArgumentCase kArguments[] = {
    {"Help", "--help", 0, "usage: ldpcsim [--resume | --help | --version]\n", ""},
    {"Version", "--version", 0, "ldpcsim " LDPCSIM_VERSION "\n", ""},
    {"Unknown", "--volume=5", 2, "", "usage: ldpcsim [--resume | --help | --version]\n"},
    {"TwoArguments", "--resume --help", 2, "", "usage: ldpcsim"},
};

class CommandLine : public testing::TestWithParam<TArgumentCase> {};

// No option but --resume runs anything or touches result.txt.
TEST_P(CommandLine, AnswersWithoutTouchingResultFile) {
  const TArgumentCase& c = GetParam();
  TRunDirectory dir;
  WriteFile(dir.Dir() / "result.txt", "an earlier run\n");
  const TRun run = dir.Run(kEveryBlock.c_str(), "", "< /dev/null", kCaptured, c.Arguments);
  EXPECT_EQ(run.Status, c.Status);
  EXPECT_TRUE(run.Stdout.starts_with(c.StdoutStart)) << run.Stdout;
  EXPECT_TRUE(run.Stderr.starts_with(c.StderrStart)) << run.Stderr;
  EXPECT_EQ(run.Stdout.empty(), c.StdoutStart.empty());
  EXPECT_EQ(run.Stderr.empty(), c.StderrStart.empty());
  EXPECT_EQ(run.Result, "an earlier run\n");
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, testing::ValuesIn(kArguments),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
