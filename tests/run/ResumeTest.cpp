#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <variant>

#include "RunSupport.h"
#include "Sanitizers.h"
#include "app/ReadParameters.h"
#include "run/TResumeRecord.h"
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

// Runs of other codes, named by the ninth line: three points of progress after every block, each
// ending on its fourth block error (every block fails).
const std::string kNormalThreeFifths =
    ParamFile("0.6", "1.0", "0.2", 200000, 4, 3, 1, 3) + "code=3/5\n";
const std::string kShortOneThirdLines = ParamFile("-1.0", "-0.6", "0.2", 40000, 4, 3, 1, 3);
const std::string kShortOneThird = kShortOneThirdLines + "code=1/3 short\n";

// Five points of at most eight blocks, each ending on its third block error or its volume: the
// sweep of the faults found by adversarial testing, with the given changes.
std::string Sweep(const std::string& low, const std::string& step, long maxBlockErr, long kst,
                  long showStep, long iter = 20) {
  return ParamFile(low, "2.3", step, 259200, maxBlockErr, kst, showStep, iter);
}
const std::string kNoProgress = Sweep("1.3", "0.25", 3, 11, 0);
const std::string kEverySixth = Sweep("1.3", "0.25", 3, 11, 6);
const std::string kEveryThirdOfEight = Sweep("1.3", "0.25", 3, 11, 3);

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

// The byte in the middle of the n-th line (from 1) of `text` that starts with `prefix`, or 0.
size_t MidLine(const std::string& text, const std::string& prefix, int n) {
  for (size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
    if (text.compare(start, prefix.size(), prefix) == 0 && --n == 0)
      return start + (text.find('\n', start) - start) / 2;
  }
  return 0;
}

// The middle of the line after the first `lines` lines.
size_t MidLineAfter(const std::string& text, size_t lines) {
  size_t start = 0;
  for (size_t i = 0; i < lines; ++i) start = text.find('\n', start) + 1;
  return start + (text.find('\n', start) - start) / 2;
}

// A run cut by the program itself, as a full disk or a crash cuts it: run under a file-size
// limit, result.txt stops at the limit, in the middle of a line, and the resume record stays at
// the last report the file holds whole.
struct TCutFiles {
  std::string Result;
  std::string Record;
};

const TCutFiles& CutRun(const std::string& param, size_t bytes) {
  static std::map<std::pair<std::string, size_t>, TCutFiles> made;
  auto found = made.find({param, bytes});
  if (found == made.end()) {
    TRunDirectory dir;
    const TRun run = dir.Run(param.c_str(), "prlimit --fsize=" + std::to_string(bytes) + " ",
                             "< /dev/null", "> /dev/null 2> stderr.txt");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Stderr,
              "ldpcsim: cannot write result.txt: File too large; reporting on the console only\n");
    EXPECT_EQ(run.Result.size(), bytes);
    found = made.emplace(std::pair{param, bytes},
                         TCutFiles{run.Result, ReadFile(dir.Dir() / "result.txt.resume")})
                .first;
  }
  return found->second;
}

TResumeRecord RecordOf(const std::string& text) {
  const auto parsed = ParseResumeRecord(text);
  EXPECT_TRUE(std::holds_alternative<TResumeRecord>(parsed)) << std::get<std::string>(parsed);
  return std::holds_alternative<TResumeRecord>(parsed) ? std::get<TResumeRecord>(parsed)
                                                       : TResumeRecord{};
}

void Place(const TRunDirectory& dir, const TCutFiles& cut) {
  WriteFile(dir.Dir() / "result.txt", cut.Result);
  WriteFile(dir.Dir() / "result.txt.resume", cut.Record);
}

// Where a cut is made: a byte of the uninterrupted file, which the cut run's file (other times
// and speeds aside) holds at the same place give or take a few bytes.
using TCutAt = std::function<size_t(const std::string&)>;

struct TCutCase {
  const char* Name;
  const std::string* Param;
  TCutAt At;
  // Where the record made before the cut stands: its point, last report and blocks.
  int32_t Point;
  TLastReport Last;
  int64_t Blocks;
};

void PrintTo(const TCutCase& c, std::ostream* os) {
  *os << c.Name;
}

TCutAt Mid(const std::string& prefix, int n) {
  return [=](const std::string& t) { return MidLine(t, prefix, n); };
}

const TCutCase kCuts[] = {
    {"DuringFirstPoint", &kEveryBlock, Mid("  --Blocks", 2), 0, TLastReport::Progress, 1},
    // After the progress report of the block that brings the point to maxBlockErr, inside its
    // final report.
    {"InsideFinalReport", &kEveryBlock, Mid("  Modeling", 1), 0, TLastReport::Progress, 4},
    {"InsideNextPointLine", &kEveryBlock, Mid("EbN0=", 2), 1, TLastReport::Final, 4},
    {"LastPointFirstReport", &kEveryBlock, Mid("  --ChBER", 10), 2, TLastReport::Progress, 1},
    {"EveryThirdBlockMidPoint", &kEveryThird, Mid("  --Modeling", 2), 2, TLastReport::Final, 4},
    {"EveryThirdBlockLastPoint", &kEveryThird, Mid("  --ChBER", 3), 2, TLastReport::Progress, 3},
    {"NoProgressReports", &kNoProgress, Mid("  Blocks", 3), 2, TLastReport::Final, 8},
    {"NormalThreeFifthsNextPointLine", &kNormalThreeFifths, Mid("EbN0=", 2), 1, TLastReport::Final,
     4},
    {"ShortOneThirdLastPoint", &kShortOneThird, Mid("  --ChBER", 10), 2, TLastReport::Progress, 1},
};

class ResumeAfterCut : public testing::TestWithParam<TCutCase> {};

// A run cut anywhere and resumed ends with the file of an uninterrupted run, apart from times:
// the record names the last whole report, the cut tail after it is dropped (and said so), and the
// counts go on from there. The record of the resumed run then says it has finished.
TEST_P(ResumeAfterCut, EndsAsUninterruptedRun) {
  const TCutCase& c = GetParam();
  const std::string& full = Uninterrupted(*c.Param);
  const size_t at = c.At(full);
  // Below about 400 bytes the file-size limit would stop the record too.
  ASSERT_GT(at, 400u) << "the cut's line is not in the uninterrupted file, or too early";
  const TCutFiles& cut = CutRun(*c.Param, at);
  const TResumeRecord record = RecordOf(cut.Record);
  EXPECT_EQ(record.Point, c.Point);
  EXPECT_EQ(record.Last, c.Last);
  EXPECT_EQ(record.Counts.Blocks, c.Blocks);
  TRunDirectory dir;
  Place(dir, cut);
  const TRun run = dir.Run(c.Param->c_str(), "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Stderr, "");
  EXPECT_TRUE(run.Stdout.starts_with(
      "ldpcsim: dropped the last " + std::to_string(cut.Result.size() - record.Length) +
      " bytes of result.txt, past the last report its record names\n"))
      << run.Stdout;
  EXPECT_EQ(MaskedLines(run.Result), MaskedLines(full));
  const TRun again = dir.Run(nullptr, "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(again.Stdout, "ldpcsim: the run in result.txt has finished; nothing to resume\n");
}

INSTANTIATE_TEST_SUITE_P(Cuts, ResumeAfterCut, testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.Name); });

// The cut that ends inside the last point's first progress report of kEveryThird: the record
// names the progress report at block 3 of the point.
const TCutFiles& LastPointCut() {
  return CutRun(kEveryThird, MidLine(Uninterrupted(kEveryThird), "  --ChBER", 3));
}

// A run in this process on the cut files, with the given options.
std::string ResumeInProcess(const TRunDirectory& dir, TRunOptions options, int& status) {
  Place(dir, LastPointCut());
  WriteFile(dir.Dir() / "param.dat", kEveryThird);
  TParameters params;
  EXPECT_EQ(ReadParameters(params, (dir.Dir() / "param.dat").c_str()).Outcome,
            TParameterFile::Complete);
  const std::string path = (dir.Dir() / "result.txt").string();
  FILE* console = std::tmpfile();
  options.Resume = true;
  options.Console = console;
  options.ResultPath = path.c_str();
  status = RunSimulation(params, options).ExitStatus;
  std::rewind(console);
  std::string text;
  for (int c; (c = std::fgetc(console)) != EOF;) text += static_cast<char>(c);
  std::fclose(console);
  return text;
}

// The plain sequential loop resumes alike: its generators are set to the block after the cut.
TEST(Resume, SequentialLoopEndsAsUninterruptedRun) {
  TRunDirectory dir;
  TRunOptions options;
  options.Engine.Plain = true;
  int status = -1;
  ResumeInProcess(dir, options, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(MaskedLines(ReadFile(dir.Dir() / "result.txt")),
            MaskedLines(Uninterrupted(kEveryThird)));
}

// A monotonic clock that reads one second later after its first reading.
class TOneSecondClock final : public TClock {
 public:
  TClockReading ReadCalendar() const override { return {1000, 0}; }
  TClockReading ReadMonotonic() const override { return {Readings++ == 0 ? 1000 : 1001, 0}; }

 private:
  mutable int Readings = 0;
};

// The speed of a resumed point counts the blocks made since the resume only: resumed after block
// 3, the report of block 6 shows 3 blocks in one second, 97.20 kbit/s, not the point's 6.
TEST(Resume, SpeedCountsOnlyTheBlocksSinceTheResume) {
  TRunDirectory dir;
  const TOneSecondClock clock;
  TRunOptions options;
  options.Clock = &clock;
  int status = -1;
  const std::string console = ResumeInProcess(dir, options, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(console.find("  --Blocks = 6 Bits = 194400 "), std::string::npos) << console;
  EXPECT_NE(console.find("  --Modeling time: 1.000 s\n  --Decoding speed:  97.20 kbps\n"),
            std::string::npos)
      << console;
}

// A run ended by SIGINT in the middle of a point goes on from its record.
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

// A run ended before its first report, whose record names its header and start time alone.
TEST(Resume, BeforeTheFirstReportStartsTheFirstPointAgain) {
  const std::string param = ParamFile("0.6", "0.6", "0.2", 40 * 32400, 100, 3, 0, 3);
  TRunDirectory dir;
  const int input = open("/dev/null", O_RDONLY);
  const pid_t pid = dir.Start(param.c_str(), input);
  close(input);
  ASSERT_GT(pid, 0);
  const bool recorded = WaitUntil(
      [&] { return std::filesystem::exists(dir.Dir() / "result.txt.resume") || HasEnded(pid); });
  const bool running = !HasEnded(pid);
  kill(pid, SIGKILL);
  WaitForExit(pid);
  ASSERT_TRUE(recorded && running) << "ended before the test could cut it";
  EXPECT_EQ(RecordOf(ReadFile(dir.Dir() / "result.txt.resume")).Last, TLastReport::None);
  const TRun run = dir.Run(nullptr, "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(MaskedLines(run.Result), MaskedLines(Uninterrupted(param)));
}

// A result file with a cut tail of 200 MB: the resume keeps its first bytes without reading the
// rest, within a 300 MB address space (not limited in sanitizer builds, whose shadow memory
// needs far more address space).
TEST(Resume, HugeCutTailIsDroppedInBoundedMemory) {
  const TCutFiles& cut = LastPointCut();
  TRunDirectory dir;
  Place(dir, cut);
  const size_t tail = 200u << 20;
  {
    std::ofstream out(dir.Dir() / "result.txt", std::ios::binary | std::ios::app);
    const std::string megabyte(1u << 20, 'x');
    for (size_t i = 0; i < tail >> 20; ++i) out << megabyte;
  }
#ifndef LDPCSIM_UNDER_SANITIZER
  const std::string limit = "ulimit -v 300000 && ";
#else
  const std::string limit;
#endif
  const TRun run = dir.Run(kEveryThird.c_str(), limit, "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Stderr, "");
  const int64_t dropped =
      static_cast<int64_t>(cut.Result.size() + tail) - RecordOf(cut.Record).Length;
  EXPECT_TRUE(
      run.Stdout.starts_with("ldpcsim: dropped the last " + std::to_string(dropped) +
                             " bytes of result.txt, past the last report its record names\n"));
  EXPECT_EQ(MaskedLines(run.Result), MaskedLines(Uninterrupted(kEveryThird)));
}

TEST(Resume, FinishedRunIsLeftAlone) {
  TRunDirectory dir;
  ASSERT_EQ(dir.Run(kEveryThird.c_str()).Status, 0);
  const std::string result = ReadFile(dir.Dir() / "result.txt");
  const std::string record = ReadFile(dir.Dir() / "result.txt.resume");
  const TRun run = dir.Run(nullptr, "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Stdout, "ldpcsim: the run in result.txt has finished; nothing to resume\n");
  EXPECT_EQ(run.Result, result);
  EXPECT_EQ(ReadFile(dir.Dir() / "result.txt.resume"), record);
}

// A record that cannot be written: the run completes its result file, says so once and ends
// with status 1, since a resume would go back to an earlier report.
TEST(Resume, UnwritableRecordIsReported) {
  TRunDirectory dir;
  std::filesystem::create_directory(dir.Dir() / "result.txt.resume.tmp");
  const TRun run = dir.Run(kEveryThird.c_str(), "", "< /dev/null", kCaptured);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr,
            "ldpcsim: cannot write result.txt.resume: Is a directory; --resume would go on from "
            "an earlier report\n");
  EXPECT_EQ(MaskedLines(run.Result), MaskedLines(Uninterrupted(kEveryThird)));
  EXPECT_FALSE(std::filesystem::exists(dir.Dir() / "result.txt.resume"));
}

// Edits of the files of a cut run.
using TEdit = std::function<void(std::string& result, std::string& record)>;

void Untouched(std::string&, std::string&) {}

// Replaces the first `from` after `after` in `text`.
void Replace(std::string& text, const std::string& after, const std::string& from,
             const std::string& to) {
  const size_t at = text.find(from, text.find(after));
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

struct TRefusalCase {
  const char* Name;
  const std::string* CutParam;  // the cut run's param.dat
  TCutAt At;
  std::string Param;  // param.dat of the resuming run
  TEdit Edit;
  std::string Reason;  // part of the one line on standard error
};

void PrintTo(const TRefusalCase& c, std::ostream* os) {
  *os << c.Name;
}

// kNoProgress cut after its first point (the first 14 lines kept), kEverySixth after the report
// at block 6, kEveryThirdOfEight after 30 lines (the progress report at block 3 of the second
// point).
const TCutAt kAfterFirstPoint = Mid("  Blocks", 2);
const TCutAt kAfterBlockSix = Mid("  Blocks", 1);
const TCutAt kAfterThirtyLines = [](const std::string& t) { return MidLineAfter(t, 30); };

const TRefusalCase kRefusals[] = {
    // Another code named, or the code line dropped: N and K of the record name the cut run's.
    {"OtherCodeNamed", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight + "code=3/4\n",
     Untouched,
     "param.dat is not the cut run's: code is normal 3/4 (64800, 48600), was normal 1/2 (64800, "
     "32400)"},
    {"OtherFrameNamed", &kShortOneThird, Mid("EbN0=", 2), kShortOneThirdLines + "code=1/3\n",
     Untouched,
     "param.dat is not the cut run's: code is normal 1/3 (64800, 21600), was short 1/3 (16200, "
     "5400)"},
    {"CodeLineDropped", &kShortOneThird, Mid("EbN0=", 2), kShortOneThirdLines, Untouched,
     "param.dat is not the cut run's: code is normal 1/2 (64800, 32400), was short 1/3 (16200, "
     "5400)"},
    // maxBlockErr lowered: the kept reports may stop there, the run would have stopped earlier.
    {"MaxBlockErrLowered", &kNoProgress, kAfterFirstPoint, Sweep("1.3", "0.25", 1, 11, 0),
     Untouched, "param.dat is not the cut run's: maxBlockErr is 1, was 3"},
    {"MaxBlockErrLoweredAfterProgress", &kEverySixth, kAfterBlockSix,
     Sweep("1.3", "0.25", 1, 11, 6), Untouched,
     "param.dat is not the cut run's: maxBlockErr is 1, was 3"},
    {"OtherKst", &kEveryThirdOfEight, kAfterThirtyLines, Sweep("1.3", "0.25", 3, 12, 3), Untouched,
     "param.dat is not the cut run's: kst is 12, was 11"},
    {"OtherLowPrintingAlike", &kEveryThirdOfEight, kAfterThirtyLines,
     Sweep("1.3001", "0.25", 3, 11, 3), Untouched,
     "param.dat is not the cut run's: EbN0_low is 1.3001, was 1.3"},
    {"OtherStepPrintingAlike", &kEveryThirdOfEight, kAfterThirtyLines,
     Sweep("1.3", "0.2501", 3, 11, 3), Untouched,
     "param.dat is not the cut run's: EbN0_step is 0.2501, was 0.25"},
    {"NegativeZeroLow", &kEveryThirdOfEight, kAfterThirtyLines,
     ParamFile("-0", "2.3", "0.25", 259200, 3, 11, 3, 20),
     [](std::string&, std::string& record) {
       Replace(record, "", "EbN0_low 0x3fa66666", "EbN0_low 0x00000000");
     },
     "param.dat is not the cut run's: EbN0_low is -0, was 0"},
    {"LowerShowStep", &kEveryThirdOfEight, kAfterThirtyLines, Sweep("1.3", "0.25", 3, 11, 1),
     Untouched, "param.dat is not the cut run's: showStep is 1, was 3"},
    {"OtherIter", &kEveryThirdOfEight, kAfterThirtyLines, Sweep("1.3", "0.25", 3, 11, 3, 19),
     Untouched, "param.dat is not the cut run's: iter is 19, was 20"},
    // A count edited in the last progress report, its rate printing the same.
    {"CountEditedInLastReport", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string& result, std::string&) {
       const size_t at = result.find(", LDPCErr", result.find("  --Blocks = 3", 800)) - 1;
       result[at] = result[at] == '9' ? '8' : '9';
     },
     "bytes differ from those its resume record was written for"},
    {"HeaderEdited", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string& result, std::string&) { Replace(result, "", "Sum-product", "Sum-Product"); },
     "bytes differ from those its resume record was written for"},
    {"RecordCountEdited", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string&, std::string& record) {
       const size_t at = record.find("\nLDPCErr") - 1;
       record[at] = record[at] == '9' ? '8' : '9';
     },
     "its last kept report is not the one its resume record describes"},
    {"RecordMissing", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string&, std::string& record) { record.clear(); },
     "no resume record result.txt.resume (No such file or directory); only a run that wrote one "
     "can go on"},
    {"RecordCountPast63Bits", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string&, std::string& record) {
       Replace(record, "", "\nblocksBefore 8\n", "\nblocksBefore 9223372036854775808\n");
     },
     "its resume record is damaged: line 18 holds a number past 2^63 - 1"},
    {"RecordOfAnotherVersion", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string&, std::string& record) {
       Replace(record, "", "ldpcsim-resume-record 1\n", "ldpcsim-resume-record 2\n");
     },
     "its resume record is damaged: line 1 names version 2, not 1"},
    {"RecordWithLeadingZero", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string&, std::string& record) {
       Replace(record, "", "\nblocks 3\n", "\nblocks 03\n");
     },
     "its resume record is damaged: line 13 is not written as the program writes it"},
    {"ResultShorterThanRecord", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string& result, std::string&) { result.resize(700); },
     "it holds 700 bytes, fewer than the "},
    // Files destroyed: a note, random bytes, a megabyte of x, two header lines and a cut line.
    {"ResultReplacedByNote", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string& result, std::string&) { result = "a note"; },
     "it holds 6 bytes, fewer than the "},
    {"ResultReplacedByMegabyteOfX", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string& result, std::string&) { result.assign(1u << 20, 'x'); },
     "bytes differ from those its resume record was written for"},
    {"ResultReplacedByRandomBytes", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string& result, std::string&) {
       std::mt19937 random(7);
       for (char& c : result) c = static_cast<char>(random());
     },
     "bytes differ from those its resume record was written for"},
    {"NoteWithoutRecord", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string& result, std::string& record) {
       result = "a note";
       record.clear();
     },
     "no resume record result.txt.resume"},
    {"TwoHeaderLinesAndACutLine", &kEveryThirdOfEight, kAfterThirtyLines, kEveryThirdOfEight,
     [](std::string& result, std::string&) {
       result = result.substr(0, result.find("  Channel with")) + "Sum-pro";
     },
     "fewer than the "},
};

class ResumeRefused : public testing::TestWithParam<TRefusalCase> {};

// A resume that cannot be proved to go on with the run param.dat describes is refused: one line
// saying why, status 1, result.txt and its record untouched, nothing else written.
TEST_P(ResumeRefused, SaysWhyAndLeavesEveryByte) {
  const TRefusalCase& c = GetParam();
  TCutFiles files = CutRun(*c.CutParam, c.At(Uninterrupted(*c.CutParam)));
  ASSERT_FALSE(files.Record.empty());
  c.Edit(files.Result, files.Record);
  TRunDirectory dir;
  WriteFile(dir.Dir() / "result.txt", files.Result);
  if (!files.Record.empty()) WriteFile(dir.Dir() / "result.txt.resume", files.Record);
  const TRun run = dir.Run(c.Param.c_str(), "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(run.Stderr.starts_with("ldpcsim: cannot resume: result.txt: ")) << run.Stderr;
  EXPECT_NE(run.Stderr.find(c.Reason), std::string::npos) << run.Stderr;
  EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), 1) << run.Stderr;
  EXPECT_EQ(run.Stdout, "");
  EXPECT_EQ(run.Result, files.Result);
  EXPECT_EQ(ReadFile(dir.Dir() / "result.txt.resume"), files.Record);
  EXPECT_EQ(std::filesystem::exists(dir.Dir() / "result.txt.resume"), !files.Record.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.Dir() / "result.txt.resume.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Files, ResumeRefused, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Resume, LockedOrMissingFileIsRefused) {
  TRunDirectory dir;
  const TRun missing = dir.Run(kEveryBlock.c_str(), "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(missing.Status, 1);
  EXPECT_EQ(missing.Stderr, "ldpcsim: cannot resume: result.txt: No such file or directory\n");
  EXPECT_FALSE(missing.HasResult);

  const TCutFiles& cut = LastPointCut();
  Place(dir, cut);
  const int held = open((dir.Dir() / "result.txt").c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const TRun locked = dir.Run(kEveryThird.c_str(), "", "< /dev/null", kCaptured, "--resume");
  close(held);
  EXPECT_EQ(locked.Status, 1);
  EXPECT_EQ(locked.Stderr, "ldpcsim: result.txt is in use by another run in this directory\n");
  EXPECT_EQ(locked.Result, cut.Result);
}

// Without param.dat there is nothing to check the files against: an error, so that a batch
// script resubmitting the job does not take it for done; the files stay as they are.
TEST(Resume, MissingParameterFileIsAnError) {
  const TCutFiles& cut = LastPointCut();
  TRunDirectory dir;
  Place(dir, cut);
  const TRun run = dir.Run(nullptr, "", "< /dev/null", kCaptured, "--resume");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr,
            "ldpcsim: cannot resume: param.dat is missing, unreadable or shorter than eight "
            "lines\n");
  EXPECT_EQ(run.Result, cut.Result);
  EXPECT_EQ(ReadFile(dir.Dir() / "result.txt.resume"), cut.Record);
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
