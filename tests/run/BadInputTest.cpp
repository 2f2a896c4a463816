#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "RunSupport.h"

using namespace runtest;

namespace {

// One point of at most two blocks; the first block fails, so maxBlockErr = 1 ends the point
// after it. Every line differs from its default, so a line that is not read shows in the run.
const std::vector<std::string> kBase = {"EbN0_low=0.6", "EbN0_high=0.6", "EbN0_step=0.1",
                                        "volume=64800", "maxBlockErr=1", "kst=5",
                                        "showStep=1",   "iter=2"};

std::string Join(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

// The base file with some lines replaced: {index, text}.
std::string Base(std::map<size_t, std::string> changes = {}) {
  std::vector<std::string> lines = kBase;
  for (const auto& [index, text] : changes) lines[index] = text;
  return Join(lines);
}

// Every byte but the line feed, over and over.
std::string BinaryWithoutLineFeeds(size_t size) {
  std::string bytes;
  for (size_t i = 0; bytes.size() < size; ++i)
    if (static_cast<char>(i % 256) != '\n') bytes += static_cast<char>(i % 256);
  return bytes;
}

const std::string kMegabyte(1 << 20, 'x');

struct TBadFileCase {
  const char* Name;
  std::string Broken;
  std::string SameAs;  // a well-formed file that gives the same run; empty: the run ends silently
};

const TBadFileCase kBadFiles[] = {
    // Keys that do not match leave their value at the default.
    {"KeyInCapitals", Base({{5, "KST=3"}}), Base({{5, "kst=0"}})},
    {"BlankBeforeEquals", Base({{4, "maxBlockErr =3"}}), Base({{4, "maxBlockErr=20"}})},
    {"KeysInWrongOrder", Base({{5, "showStep=1"}, {6, "kst=5"}}),
     Base({{5, "kst=0"}, {6, "showStep=250"}})},
    {"ByteOrderMarkBeforeFirstKey",
     Base({{0,
            "\xEF\xBB\xBF"
            "EbN0_low=0.6"}}),
     Base({{0, "EbN0_low=1.0"}})},
    // Numbers that do not parse leave the default; a number read up to the first foreign
    // character keeps what came before it.
    {"LettersForFloat", Base({{0, "EbN0_low=low"}}), Base({{0, "EbN0_low=1.0"}})},
    {"LettersForInteger", Base({{6, "showStep=every"}}), Base({{6, "showStep=250"}})},
    {"DecimalComma", Base({{0, "EbN0_low=0,6"}}), Base({{0, "EbN0_low=0"}})},
    {"HexadecimalInteger", Base({{3, "volume=0x10000"}}), Base({{3, "volume=0"}})},
    // Integers beyond their range (64 bits for volume, 32 for the others) saturate instead of
    // wrapping (a wrap would give volume 0, maxBlockErr 1).
    {"IntegerJustAboveRange", Base({{4, "maxBlockErr=4294967297"}}),
     Base({{4, "maxBlockErr=2147483647"}})},
    {"VolumeJustAbove64Bits", Base({{3, "volume=18446744073709551616"}}),
     Base({{3, "volume=9223372036854775807"}})},
    {"HugeNegativeInteger", Base({{4, "maxBlockErr=-4294967295"}}),
     Base({{4, "maxBlockErr=-2147483648"}})},
    {"HugeNegativeIterations", Base({{7, "iter=-99999999999"}}), Base({{7, "iter=-2147483648"}})},
    {"NegativeShowStep", Base({{6, "showStep=-1"}}), Base({{6, "showStep=1"}})},
    // Reals beyond float overflow to infinity or underflow to zero.
    {"FloatOverflow", Base({{0, "EbN0_low=1e39"}}), Base({{0, "EbN0_low=inf"}})},
    {"FloatNegativeOverflow", Base({{0, "EbN0_low=-1e39"}}), Base({{0, "EbN0_low=-inf"}})},
    {"FloatUnderflow", Base({{1, "EbN0_high=3"}, {2, "EbN0_step=1e-60"}}),
     Base({{1, "EbN0_high=3"}, {2, "EbN0_step=0"}})},
    // Megabyte lines.
    {"MegabyteCommentAfterValue", Base({{0, "EbN0_low=0.6 " + kMegabyte}}), Base()},
    {"MegabyteOfBlanksBeforeNumber", Base({{3, "volume=" + std::string(1 << 20, ' ') + "64800"}}),
     Base()},
    {"MegabyteOfDigits", Base({{5, "kst=" + std::string(1 << 20, '9')}}),
     Base({{5, "kst=2147483647"}})},
    {"MegabyteOfFloatDigits", Base({{0, "EbN0_low=0.6" + std::string(1 << 20, '0')}}), Base()},
    // Binary bytes.
    {"BinaryAfterValue", Base({{7, std::string("iter=2\0\xff\xfe\x80", 10)}}), Base()},
    {"BinaryInPlaceOfNumber", Base({{5, std::string("kst=\0\xff\x01", 7)}}), Base({{5, "kst=0"}})},
    {"NulInsideKey", Base({{0, std::string("EbN0\0low=0.6", 12)}}), Base({{0, "EbN0_low=1.0"}})},
    {"BinaryWithoutLineFeeds", BinaryWithoutLineFeeds(4096), ""},
    // Line ends of other systems: CR LF reads as LF; CR alone is no line end at all.
    {"CrLfLineEnds", Join(kBase, "\r\n"), Base()},
    {"CrLineEnds", Join(kBase, "\r"), ""},
    // A ninth line that does not begin with "code=" is a note: the run is the default code's.
    {"NotesOnNinthLine", Base() + "run of 3 May; code=3/4 next\n", Base()},
    {"CodeKeyInCapitals", Base() + "Code=3/4\n", Base()},
    {"BlankBeforeCodeKey", Base() + " code=3/4\n", Base()},
    {"DefaultCodeNamed", Base() + "code=1/2 normal\r\n", Base()},
};

void PrintTo(const TBadFileCase& c, std::ostream* os) {
  *os << c.Name;
}

TRun RunWith(const std::string& param) {
  TRunDirectory dir;
  WriteFile(dir.Dir() / "param.dat", param);
  return dir.Run(nullptr);
}

class BadParameterFile : public testing::TestWithParam<TBadFileCase> {};

// A broken param.dat never fails the program: it runs exactly as its well-formed counterpart.
TEST_P(BadParameterFile, RunsAsItsWellFormedCounterpart) {
  const TBadFileCase& c = GetParam();
  const TRun broken = RunWith(c.Broken);
  const TRun same = RunWith(c.SameAs);
  EXPECT_EQ(broken.Status, 0);
  EXPECT_EQ(same.Status, 0);
  EXPECT_EQ(broken.Stderr, "");
  EXPECT_EQ(broken.HasResult, same.HasResult);
  EXPECT_EQ(MaskedLines(broken.Result), MaskedLines(same.Result));
  EXPECT_EQ(MaskedLines(broken.Stdout), MaskedLines(same.Stdout));
}

INSTANTIATE_TEST_SUITE_P(Files, BadParameterFile, testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TUnknownCodeCase {
  const char* Name;
  std::string Line;    // the ninth line, with its line feed if any
  std::string Quoted;  // as the message quotes it
};

void PrintTo(const TUnknownCodeCase& c, std::ostream* os) {
  *os << c.Name;
}

const TUnknownCodeCase kUnknownCodes[] = {
    {"UnknownRate", "code=7/8\n", "code=7/8"},
    {"RateWithoutShortFrame", "code=9/10 short\r\n", "code=9/10 short\\r"},
    {"EmptyValue", "code=\n", "code="},
    {"OtherWord", "code=fast\n", "code=fast"},
    {"OtherFrameWord", "code=3/4 long\n", "code=3/4 long"},
    {"TwoBlanks", "code=3/4  short\n", "code=3/4  short"},
    {"TrailingBlanks", "code=3/4 short  \n", "code=3/4 short  "},
    {"WithoutLineFeed", "code=7/8", "code=7/8"},
};

class UnknownCode : public testing::TestWithParam<TUnknownCodeCase> {};

// A code line that names no code stops the program before it touches anything: one line on
// standard error quoting it and listing the codes, status 1, result.txt neither created nor
// changed; with --resume alike.
TEST_P(UnknownCode, EndsWithOneLineTouchingNothing) {
  const TUnknownCodeCase& c = GetParam();
  const std::string param = Base() + c.Line;
  const std::string message = "ldpcsim: param.dat, line 9: \"" + c.Quoted +
                              "\" names no code: write code=R, code=R normal or code=R short "
                              "with the rates normal 1/4, 1/3, 2/5, 1/2, 3/5, 2/3, 3/4, 4/5, 5/6, "
                              "8/9, 9/10; short 1/4, 1/3, 2/5, 1/2, 3/5, 2/3, 3/4, 4/5, 5/6, 8/9\n";
  const TRun fresh = RunWith(param);
  EXPECT_EQ(fresh.Status, 1);
  EXPECT_EQ(fresh.Stderr, message);
  EXPECT_EQ(fresh.Stdout, "");
  EXPECT_FALSE(fresh.HasResult);
  for (const char* arguments : {"", "--resume"}) {
    TRunDirectory dir;
    WriteFile(dir.Dir() / "result.txt", "an earlier run\n");
    WriteFile(dir.Dir() / "result.txt.resume", "its record\n");
    const TRun run =
        dir.Run(param.c_str(), "", "< /dev/null", "> stdout.txt 2> stderr.txt", arguments);
    EXPECT_EQ(run.Status, 1) << arguments;
    EXPECT_EQ(run.Stderr, message) << arguments;
    EXPECT_EQ(run.Stdout, "") << arguments;
    EXPECT_EQ(run.Result, "an earlier run\n") << arguments;
    EXPECT_EQ(ReadFile(dir.Dir() / "result.txt.resume"), "its record\n") << arguments;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, UnknownCode, testing::ValuesIn(kUnknownCodes),
                         [](const auto& info) { return std::string(info.param.Name); });

// The working directory is read-only: result.txt cannot be created and the console shows the
// usual reports. Root writes anywhere, so it runs the program without its capabilities.
TEST(BadEnvironment, ReadOnlyWorkingDirectoryLeavesConsoleReport) {
  namespace fs = std::filesystem;
  const std::string param = Base({{4, "maxBlockErr=20"}});
  const std::string prefix = geteuid() == 0 ? "setpriv --inh-caps=-all --bounding-set=-all " : "";
  TRunDirectory dir;
  WriteFile(dir.Dir() / "param.dat", param);
  WriteFile(dir.Dir() / "stdout.txt", "");
  WriteFile(dir.Dir() / "stderr.txt", "");
  const auto anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(dir.Dir(), anyWrite, fs::perm_options::remove);
  const std::string probe =
      "cd '" + dir.Dir().string() + "' && " + prefix + "sh -c ': > probe' 2> /dev/null";
  const bool writable = std::system(probe.c_str()) == 0;
  const TRun run = writable ? TRun{} : dir.Run(nullptr, prefix);
  fs::permissions(dir.Dir(), fs::perms::owner_write, fs::perm_options::add);
  if (writable) GTEST_SKIP() << "this user writes into read-only directories";

  const TRun usual = RunWith(param);
  EXPECT_EQ(run.Status, 1);
  EXPECT_FALSE(run.HasResult);
  EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), 1);
  EXPECT_NE(run.Stderr.find("result.txt"), std::string::npos);
  EXPECT_EQ(MaskedLines(run.Stdout), MaskedLines(usual.Stdout));
}

}  // namespace
