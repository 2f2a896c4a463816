/*
 * Tests ReadParameters, which reads eight key=value lines by position and then an optional code
 * line from param.dat, and also ParseCodeValue, CodeList and the decimal scanners it relies on.
 * File cases are written by the fixture into a fresh temporary directory and compared field by
 * field with the defaults or with kChanged, one field restored. Stream tests open strings with
 * fmemopen to see what the reader leaves unread. ScanDecimalInt64 and ScanDecimalInt32 are held to
 * fscanf's "%ld" for the value, the success flag and the characters consumed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/ReadParameters.h"

namespace {

namespace fs = std::filesystem;

// Joins lines, each ended by `lineEnd`.
std::string Lines(const std::vector<std::string>& lines, const std::string& lineEnd = "\n") {
  std::string text;
  for (const std::string& line : lines) {
    text += line + lineEnd;
  }
  return text;
}

// The same values a default TParameters holds (DefaultFile expects TParameters{}); the restore
// lambdas below reuse them.
const std::vector<std::string> kDefaultLines = {"EbN0_low=1.0",  "EbN0_high=3.5",  "EbN0_step=0.1",
                                                "volume=500000", "maxBlockErr=20", "kst=0",
                                                "showStep=250",  "iter=50"};

// Every value differs from its default, so a value set into the wrong field shows.
const std::vector<std::string> kChangedLines = {"EbN0_low=0.5",  "EbN0_high=2.25", "EbN0_step=0.25",
                                                "volume=100000", "maxBlockErr=7",  "kst=12345",
                                                "showStep=10",   "iter=30"};
// Aggregate order follows the eight file lines, from EbN0_low to iter.
const TParameters kChanged{0.5f, 2.25f, 0.25f, 100000, 7, 12345, 10, 30};

// kChangedLines with line `index` replaced by `replacement`.
std::vector<std::string> ChangedWith(size_t index, const std::string& replacement) {
  std::vector<std::string> lines = kChangedLines;
  lines[index] = replacement;
  return lines;
}

// Takes a plain function pointer, into which each capture-less lambda of the case table converts.
TParameters DefaultsWith(void (*change)(TParameters&)) {
  TParameters params;
  change(params);
  return params;
}

TParameters ChangedExcept(void (*restore)(TParameters&)) {
  TParameters params = kChanged;
  restore(params);
  return params;
}

// Also compares the chosen code by name, since no field checked above holds it.
void ExpectParams(const TParameters& actual, const TParameters& expected) {
  EXPECT_EQ(actual.EbN0_low, expected.EbN0_low);
  EXPECT_EQ(actual.EbN0_high, expected.EbN0_high);
  EXPECT_EQ(actual.EbN0_step, expected.EbN0_step);
  EXPECT_EQ(actual.volume, expected.volume);
  EXPECT_EQ(actual.maxBlockErr, expected.maxBlockErr);
  EXPECT_EQ(actual.kst, expected.kst);
  EXPECT_EQ(actual.showStep, expected.showStep);
  EXPECT_EQ(actual.iter, expected.iter);
  EXPECT_EQ(actual.ChosenCode().Name(), expected.ChosenCode().Name());
}

// Any other outcome, such as UnknownCode or an incomplete file, counts as not complete.
bool Complete(const TParameterRead& read) {
  return read.Outcome == TParameterFile::Complete;
}

// Reads what is left in the stream.
std::string Rest(FILE* stream) {
  std::string rest;
  for (int c = std::getc(stream); c != EOF; c = std::getc(stream)) {
    rest += static_cast<char>(c);
  }
  return rest;
}

// The buffer is only read under mode "r"; the const_cast serves fmemopen's char* parameter. The
// string must outlive the stream.
FILE* OpenText(const std::string& text) {
  return fmemopen(const_cast<char*>(text.data()), text.size(), "r");
}

// A fresh directory per test, removed afterwards.
class ReadParametersFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the pattern buffer ends up holding the created
    // directory's name.
    std::string pattern = (fs::temp_directory_path() / "ReadParametersTest-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& text, const std::string& name = "param.dat") {
    const fs::path path = dir_ / name;
    // Binary mode writes CR LF cases byte for byte. The temporary stream is closed, and so
    // flushed, at the end of this statement, before the path is used.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  fs::path dir_;
};

struct TFileCase {
  const char* name;
  std::string text;
  bool complete;
  TParameters expected;
};

void PrintTo(const TFileCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadParametersCaseTest : public ReadParametersFileTest,
                               public testing::WithParamInterface<TFileCase> {};

TEST_P(ReadParametersCaseTest, ReadsFile) {
  const TFileCase& c = GetParam();
  // Starts from defaults, so any field the file fails to set keeps its default and shows in
  // ExpectParams.
  TParameters params;
  EXPECT_EQ(Complete(ReadParameters(params, Write(c.text).c_str())), c.complete);
  ExpectParams(params, c.expected);
}

// Keys are matched by line position: a line whose key is wrong for its position (blank before key
// or equals, capital letter, empty line) leaves only that field at its default, and the following
// lines still read. A value's number may skip whitespace into the next line. A next line holding
// no number is used up without setting the field. Text after a number is ignored.
const TFileCase kFileCases[] = {
    {"DefaultFile", Lines(kDefaultLines), true, TParameters{}},
    {"EveryValueChanged", Lines(kChangedLines), true, kChanged},
    {"CommentsAfterValues",
     Lines({"EbN0_low=0.5 dB, first point", "EbN0_high=2.25\tlast point", "EbN0_step=0.25dB",
            "volume=100000 bits", "maxBlockErr=7blocks", "kst=12345 seed", "showStep=10 =20",
            "iter=30 iterations"}),
     true, kChanged},
    {"BlanksBetweenEqualsAndNumber",
     Lines({"EbN0_low= 0.5", "EbN0_high=\t2.25", "EbN0_step=  0.25", "volume=   100000",
            "maxBlockErr= \t 7", "kst= 12345", "showStep=  10", "iter= 30"}),
     true, kChanged},
    {"BlankBeforeKey", Lines(ChangedWith(3, " volume=100000")), true,
     ChangedExcept([](TParameters& p) { p.volume = 500000; })},
    {"BlankBeforeEquals", Lines(ChangedWith(3, "volume =100000")), true,
     ChangedExcept([](TParameters& p) { p.volume = 500000; })},
    {"CapitalLetterInKey", Lines(ChangedWith(3, "Volume=100000")), true,
     ChangedExcept([](TParameters& p) { p.volume = 500000; })},
    {"BlankBeforeFloatKey", Lines(ChangedWith(0, " EbN0_low=0.5")), true,
     ChangedExcept([](TParameters& p) { p.EbN0_low = 1.0f; })},
    {"EmptyLineInPlaceOfKey", Lines(ChangedWith(3, "")), true,
     ChangedExcept([](TParameters& p) { p.volume = 500000; })},
    {"InsertedLineShiftsLaterKeys",
     Lines({"EbN0_low=0.5", "EbN0_high=2.25", "EbN0_step=0.25", "", "volume=100000",
            "maxBlockErr=7", "kst=12345", "showStep=10", "iter=30"}),
     true, DefaultsWith([](TParameters& p) {
       // After the inserted empty fourth line, volume through iter sit one line late, so all five
       // keep their defaults, yet the read still counts as complete.
       p.EbN0_low = 0.5f;
       p.EbN0_high = 2.25f;
       p.EbN0_step = 0.25f;
     })},
    {"MissingNumberTakesNumberOfNextLine",
     Lines({"EbN0_low=0.5", "EbN0_high=2.25", "EbN0_step=0.25", "volume=", "  123456 rest",
            "maxBlockErr=7", "kst=12345", "showStep=10", "iter=30"}),
     true, ChangedExcept([](TParameters& p) { p.volume = 123456; })},
    {"MissingNumberSkipsNextLine",
     Lines({"EbN0_low=0.5", "EbN0_high=2.25", "EbN0_step=0.25", "volume=", "maxBlockErr=99",
            "maxBlockErr=7", "kst=12345", "showStep=10", "iter=30"}),
     true, ChangedExcept([](TParameters& p) { p.volume = 500000; })},
    {"MissingFloatTakesNumberOfNextLine",
     Lines({"EbN0_low=", "-2.5", "EbN0_high=2.25", "EbN0_step=0.25", "volume=100000",
            "maxBlockErr=7", "kst=12345", "showStep=10", "iter=30"}),
     true, ChangedExcept([](TParameters& p) { p.EbN0_low = -2.5f; })},
    {"NoLineFeedAfterLastLine", Lines(kChangedLines).substr(0, Lines(kChangedLines).size() - 1),
     false, kChanged},
    {"MissingNumberInEightLineFileRunsPastEnd", Lines(ChangedWith(3, "volume=")), false,
     DefaultsWith([](TParameters& p) {
       // The line after "volume=" is used up, so from volume on every field keeps its default and
       // the read is not complete.
       p.EbN0_low = 0.5f;
       p.EbN0_high = 2.25f;
       p.EbN0_step = 0.25f;
     })},
    {"ShortFile",
     Lines({"EbN0_low=0.5", "EbN0_high=2.25", "EbN0_step=0.25", "volume=100000", "maxBlockErr=7"}),
     false, ChangedExcept([](TParameters& p) {
       // Only five lines: kst, showStep and iter keep their defaults 0, 250 and 50, and the read
       // is not complete.
       p.kst = 0;
       p.showStep = 250;
       p.iter = 50;
     })},
    {"EmptyFile", "", false, TParameters{}},
    {"IntegerForFloatKey", Lines(ChangedWith(0, "EbN0_low=2")), true,
     ChangedExcept([](TParameters& p) { p.EbN0_low = 2.0f; })},
    {"LettersInPlaceOfNumbers",
     Lines({"EbN0_low=0.5", "EbN0_high=2.25", "EbN0_step=x", "volume=100000", "maxBlockErr=abc",
            "kst=-x", "showStep=+", "iter=30"}),
     true, ChangedExcept([](TParameters& p) {
       // Values that convert to no number leave their fields at the defaults, while reading goes
       // on, so iter=30 is still taken.
       p.EbN0_step = 0.1f;
       p.maxBlockErr = 20;
       p.kst = 0;
       p.showStep = 250;
     })},
    // 4294967346 is 2^32 + 50: a value cut to 32 bits would read as 50. volume is read in 64 bits.
    {"IntegersOutOfRangeSaturate",
     Lines({"EbN0_low=0.5", "EbN0_high=2.25", "EbN0_step=0.25", "volume=2147483648",
            "maxBlockErr=-2147483649", "kst=99999999999999999999999999999999",
            "showStep=-99999999999999999999999999999999", "iter=4294967346"}),
     true, ChangedExcept([](TParameters& p) {
       // volume is 64-bit and keeps 2147483648 exactly; every 32-bit field saturates to INT32_MIN
       // or INT32_MAX.
       p.volume = int64_t{INT32_MAX} + 1;
       p.maxBlockErr = INT32_MIN;
       p.kst = INT32_MAX;
       p.showStep = INT32_MIN;
       p.iter = INT32_MAX;
     })},
    {"VolumeBeyond32Bits", Lines(ChangedWith(3, "volume=2200000000")), true,
     ChangedExcept([](TParameters& p) { p.volume = 2200000000; })},
    {"NegativeVolumeBeyond32Bits", Lines(ChangedWith(3, "volume=-4294967346")), true,
     ChangedExcept([](TParameters& p) { p.volume = -4294967346; })},
    {"VolumeAt64BitLimit", Lines(ChangedWith(3, "volume=9223372036854775807")), true,
     ChangedExcept([](TParameters& p) { p.volume = INT64_MAX; })},
    {"VolumePast64BitsSaturates", Lines(ChangedWith(3, "volume=18446744073709551666")), true,
     ChangedExcept([](TParameters& p) { p.volume = INT64_MAX; })},
    {"NegativeVolumePast64BitsSaturates", Lines(ChangedWith(3, "volume=-9223372036854775809")),
     true, ChangedExcept([](TParameters& p) { p.volume = INT64_MIN; })},
    {"IntegerLimitsAndSignsKept",
     Lines({"EbN0_low=0.5", "EbN0_high=2.25", "EbN0_step=0.25", "volume=2147483647",
            "maxBlockErr=-2147483648", "kst=+12345", "showStep=0010", "iter=-0"}),
     true, ChangedExcept([](TParameters& p) {
       // A plus sign is accepted, leading zeros read as decimal ("0010" is 10), and "-0" is 0.
       p.volume = INT32_MAX;
       p.maxBlockErr = INT32_MIN;
       p.iter = 0;
     })},
    {"NegativeValuesKept",
     Lines({"EbN0_low=-1.5", "EbN0_high=-0.5", "EbN0_step=-0.25", "volume=-100", "maxBlockErr=-3",
            "kst=-12345", "showStep=-7", "iter=-1"}),
     true, TParameters{-1.5f, -0.5f, -0.25f, -100, -3, -12345, -7, -1}},
    {"LinesAfterEighthIgnored", Lines(kChangedLines) + "volume=1\niter=2\nno line feed", true,
     kChanged},
    {"CrLfLineEnds", Lines(kChangedLines, "\r\n"), true, kChanged},
};

INSTANTIATE_TEST_SUITE_P(Files, ReadParametersCaseTest, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<TFileCase>& info) {
                           return std::string(info.param.name);
                         });

// A failed open leaves every field untouched.
TEST_F(ReadParametersFileTest, MissingFileReturnsFalse) {
  TParameters params;
  EXPECT_FALSE(Complete(ReadParameters(params, (dir_ / "param.dat").c_str())));
  ExpectParams(params, TParameters{});
}

TEST_F(ReadParametersFileTest, UnreadableFileReturnsFalse) {
  TParameters params;
  EXPECT_FALSE(
      Complete(ReadParameters(params, dir_.c_str())));  // a directory opens but cannot be read
  ExpectParams(params, TParameters{});
}

TEST_F(ReadParametersFileTest, ReadsParamDatOfWorkingDirectoryByDefault) {
  Write(Lines(kChangedLines));
  const fs::path previous = fs::current_path();
  // The working directory is restored before any expectation, so TearDown can remove the directory
  // it removes.
  fs::current_path(dir_);
  TParameters params;
  const bool complete = Complete(ReadParameters(params));
  fs::current_path(previous);
  EXPECT_TRUE(complete);
  ExpectParams(params, kChanged);
}

TEST(ReadParametersTest, ShippedParamDatHoldsDefaults) {
  // Every field starts at zero, so each default must come from the shipped file itself.
  TParameters params{0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0};
  EXPECT_TRUE(Complete(ReadParameters(params, LDPCSIM_SOURCE_DIR "/param.dat")));
  ExpectParams(params, TParameters{});
}

TEST(ReadParametersTest, StreamStaysOpenAfterEighthLine) {
  const std::string text = Lines(kChangedLines) + "ninth line\n";
  FILE* stream = OpenText(text);
  ASSERT_NE(stream, nullptr);
  TParameters params;
  // The stream overload reads the eighth line up to its line feed and leaves both the rest and the
  // stream open to the caller.
  EXPECT_TRUE(Complete(ReadParameters(params, stream)));
  ExpectParams(params, kChanged);
  EXPECT_EQ(Rest(stream), "ninth line\n");
  std::fclose(stream);
}

TEST(ReadParametersTest, StreamStaysOpenAfterCodeLine) {
  const std::string text = Lines(kChangedLines) + "code=3/4\ntenth line\n";
  FILE* stream = OpenText(text);
  ASSERT_NE(stream, nullptr);
  TParameters params;
  // A code line after the eighth is read up to and including its line feed.
  EXPECT_TRUE(Complete(ReadParameters(params, stream)));
  EXPECT_EQ(params.ChosenCode().Name(), "normal 3/4");
  EXPECT_EQ(Rest(stream), "tenth line\n");
  std::fclose(stream);
}

// The codes, as the values of a code line write them.
struct TCodeEntry {
  const char* Rate;
  TFrame Frame;
  int32_t CodeLength;
  int32_t DataLength;
};

// Eleven normal codes and ten short ones, with no short 9/10. For the normal frame, data length is
// code length times rate, e.g. 64800·3/4 = 48600.
const TCodeEntry kCodes[] = {
    {"1/4", TFrame::Normal, 64800, 16200},  {"1/3", TFrame::Normal, 64800, 21600},
    {"2/5", TFrame::Normal, 64800, 25920},  {"1/2", TFrame::Normal, 64800, 32400},
    {"3/5", TFrame::Normal, 64800, 38880},  {"2/3", TFrame::Normal, 64800, 43200},
    {"3/4", TFrame::Normal, 64800, 48600},  {"4/5", TFrame::Normal, 64800, 51840},
    {"5/6", TFrame::Normal, 64800, 54000},  {"8/9", TFrame::Normal, 64800, 57600},
    {"9/10", TFrame::Normal, 64800, 58320}, {"1/4", TFrame::Short, 16200, 3240},
    {"1/3", TFrame::Short, 16200, 5400},    {"2/5", TFrame::Short, 16200, 6480},
    {"1/2", TFrame::Short, 16200, 7200},    {"3/5", TFrame::Short, 16200, 9720},
    {"2/3", TFrame::Short, 16200, 10800},   {"3/4", TFrame::Short, 16200, 11880},
    {"4/5", TFrame::Short, 16200, 12600},   {"5/6", TFrame::Short, 16200, 13320},
    {"8/9", TFrame::Short, 16200, 14400},
};

// Every code is named by its rate and frame word, the normal ones by their rate alone too, each
// also with the carriage return of a CR LF line end.
TEST(ParseCodeValueTest, NamesEveryCode) {
  for (const TCodeEntry& entry : kCodes) {
    const std::string frame = entry.Frame == TFrame::Normal ? "normal" : "short";
    std::vector<std::string> values = {std::string(entry.Rate) + " " + frame};
    if (entry.Frame == TFrame::Normal) values.push_back(entry.Rate);
    for (const std::string& written : values) {
      // A single trailing CR is accepted, as a CR LF line end leaves it; RefusesEveryOtherValue
      // rejects two.
      for (const std::string& value : {written, written + "\r"}) {
        SCOPED_TRACE("value \"" + value + "\"");
        const TDvbS2Code* code = ParseCodeValue(value);
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->Frame, entry.Frame);
        EXPECT_EQ(code->Rate, entry.Rate);
        EXPECT_EQ(code->CodeLength, entry.CodeLength);
        EXPECT_EQ(code->DataLength, entry.DataLength);
      }
    }
  }
}

TEST(ParseCodeValueTest, RefusesEveryOtherValue) {
  // Only exact spellings pass: no blanks around or doubled, no tab, no capitals, no extra words or
  // reversed order, no line feed or embedded NUL, and no key prefix, since ParseCodeValue takes
  // the value alone.
  const std::string refused[] = {
      "",
      "\r",
      "7/8",
      "9/10 short",
      "1/5",
      "0.75",
      "3/4 long",
      "normal",
      "short",
      " 3/4",
      "3/4 ",
      "3/4  short",
      "3/4 short ",
      "3/4\tshort",
      "3/4short",
      "3/4 Short",
      "3/4 NORMAL",
      "3/4 normal short",
      "3/4 short\r ",
      "3/4\r\r",
      "3/4 \r",
      "3/4\n",
      "1/2\r\n",
      "12/24",
      "short 3/4",
      "/4",
      "3/",
      std::string("1/2\0", 4),
      "code=3/4",
  };
  for (const std::string& value : refused) {
    SCOPED_TRACE("value \"" + value + "\"");
    EXPECT_EQ(ParseCodeValue(value), nullptr);
  }
}

struct TCodeLineCase {
  const char* Name;
  // The eight lines end in a line feed, so After starts the ninth line.
  std::string After;  // what follows the eight lines of kChangedLines
  TParameterFile Outcome;
  const char* Code;      // the code then held
  // The refused line as written, without its line feed but with any CR; a long one keeps its first
  // 53 characters and then "...".
  std::string CodeLine;  // for UnknownCode
};

void PrintTo(const TCodeLineCase& c, std::ostream* os) {
  *os << c.Name;
}

class CodeLineTest : public ReadParametersFileTest,
                     public testing::WithParamInterface<TCodeLineCase> {};

// The line after the eighth names the code when it begins with "code=", and must name one then;
// any other line, or none, leaves the code of a run that names none.
TEST_P(CodeLineTest, ReadsNinthLine) {
  const TCodeLineCase& c = GetParam();
  TParameters params;
  const TParameterRead read = ReadParameters(params, Write(Lines(kChangedLines) + c.After).c_str());
  EXPECT_EQ(read.Outcome, c.Outcome);
  EXPECT_EQ(read.CodeLine, c.CodeLine);
  EXPECT_EQ(params.ChosenCode().Name(), c.Code);
  // The code line must not disturb the eight values read before it.
  EXPECT_EQ(params.iter, kChanged.iter);
}

// Only a ninth line starting exactly with "code=" names a code; any other ninth line is ignored,
// and so is a code line on the tenth. An unknown value keeps the default code and reports
// UnknownCode with that line.
const TCodeLineCase kCodeLines[] = {
    {"NoNinthLine", "", TParameterFile::Complete, "normal 1/2", ""},
    {"Notes", "run of 3 May: code=3/4 next\n", TParameterFile::Complete, "normal 1/2", ""},
    {"NotesWithoutLineFeed", "notes", TParameterFile::Complete, "normal 1/2", ""},
    {"KeyInCapitals", "Code=3/4\n", TParameterFile::Complete, "normal 1/2", ""},
    {"BlankBeforeKey", " code=3/4\n", TParameterFile::Complete, "normal 1/2", ""},
    {"BlankBeforeEquals", "code =3/4\n", TParameterFile::Complete, "normal 1/2", ""},
    {"PartKey", "cod\n", TParameterFile::Complete, "normal 1/2", ""},
    {"CodeLineOnTenthLine", "\ncode=3/4\n", TParameterFile::Complete, "normal 1/2", ""},
    {"RateAlone", "code=3/4\n", TParameterFile::Complete, "normal 3/4", ""},
    {"NormalFrame", "code=9/10 normal\n", TParameterFile::Complete, "normal 9/10", ""},
    {"ShortFrameCrLf", "code=1/4 short\r\n", TParameterFile::Complete, "short 1/4", ""},
    {"DefaultCodeNamed", "code=1/2\n", TParameterFile::Complete, "normal 1/2", ""},
    {"LinesAfterCodeLine", "code=2/5 short\ncode=1/3\n", TParameterFile::Complete, "short 2/5", ""},
    {"CodeLineWithoutLineFeed", "code=5/6 short", TParameterFile::Complete, "short 5/6", ""},
    {"CodeLineEndingInCrWithoutLineFeed", "code=5/6\r", TParameterFile::Complete, "normal 5/6", ""},
    {"UnknownRate", "code=7/8\n", TParameterFile::UnknownCode, "normal 1/2", "code=7/8"},
    {"NoSuchShortCode", "code=9/10 short\r\n", TParameterFile::UnknownCode, "normal 1/2",
     "code=9/10 short\r"},
    {"EmptyValue", "code=\n", TParameterFile::UnknownCode, "normal 1/2", "code="},
    {"EmptyValueAtEnd", "code=", TParameterFile::UnknownCode, "normal 1/2", "code="},
    {"TrailingBlank", "code=3/4 \n", TParameterFile::UnknownCode, "normal 1/2", "code=3/4 "},
    {"MegabyteValueCut", "code=" + std::string(1 << 20, 'x') + "\n", TParameterFile::UnknownCode,
     "normal 1/2", "code=" + std::string(48, 'x') + "..."},
};

INSTANTIATE_TEST_SUITE_P(Lines, CodeLineTest, testing::ValuesIn(kCodeLines),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ReadParametersTest, DefaultCodeIndexIsDefaultCode) {
  // Compares addresses, so the default choice is that very object and not an equal copy.
  EXPECT_EQ(&TParameters{}.ChosenCode(), &DefaultDvbS2Code());
}

TEST(ReadParametersTest, CodeListNamesEveryCodeInOrder) {
  // Normal rates come first, then short ones, each list led by its frame word, with the two frames
  // separated by "; ".
  EXPECT_EQ(CodeList(),
            "normal 1/4, 1/3, 2/5, 1/2, 3/5, 2/3, 3/4, 4/5, 5/6, 8/9, 9/10; "
            "short 1/4, 1/3, 2/5, 1/2, 3/5, 2/3, 3/4, 4/5, 5/6, 8/9");
}

// fscanf's "%ld" is the reference for which characters a number consumes and, as glibc saturates
// it, for the 64-bit value; the 32-bit reading is that value saturated to 32 bits.
TEST(ScanDecimalTest, ConsumesWhatFscanfConsumes) {
  // Covers every whitespace kind, leading zeros, hex and decimal stops, a sign with no digits,
  // doubled signs, empty input, and values at and past the 32- and 64-bit limits.
  const char* const inputs[] = {
      "123",
      "-45",
      "+9",
      "  \t\n 42 tail",
      "\r\n7",
      "\v\f8",
      "007x",
      "0x1F",
      "12abc",
      "1.5",
      "-",
      "+",
      "-x",
      "+-3",
      "--3",
      "x",
      "",
      "   ",
      " - 5",
      "2147483647",
      "-2147483648",
      "2147483648",
      "-2147483649",
      "4294967297",
      "9223372036854775807",
      "-9223372036854775808",
      "9223372036854775808",
      "-9223372036854775809",
      "18446744073709551617",
      "99999999999999999999999999 tail",
      "-99999999999999999999999999",
      "\n",
      "9\n10",
      "-0",
  };
  // input is a copy per iteration, so the buffers under the three fmemopen streams live until they
  // are closed.
  for (const std::string input : inputs) {
    SCOPED_TRACE("input \"" + input + "\"");
    FILE* reference = OpenText(input);
    FILE* wideStream = OpenText(input);
    FILE* stream = OpenText(input);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(wideStream, nullptr);
    ASSERT_NE(stream, nullptr);
    // -1 survives whatever fscanf fails to convert, so the scanners must also leave their outputs
    // untouched then (clamping -1 keeps -1).
    long expected = -1;
    const bool expectedConverted = std::fscanf(reference, "%ld", &expected) == 1;
    int64_t wide = -1;
    EXPECT_EQ(ScanDecimalInt64(wideStream, wide), expectedConverted);
    EXPECT_EQ(wide, expected);
    int32_t value = -1;
    EXPECT_EQ(ScanDecimalInt32(stream, value), expectedConverted);
    // For example, "4294967297" clamps to INT32_MAX and "-2147483649" to INT32_MIN.
    EXPECT_EQ(value, std::clamp<long>(expected, INT32_MIN, INT32_MAX));
    // End-of-file state and the unread rest must match the reference, so each scanner consumes and
    // pushes back exactly the characters fscanf does.
    const bool referenceAtEnd = std::feof(reference) != 0;
    const std::string referenceRest = Rest(reference);
    std::fclose(reference);
    for (FILE* scanned : {wideStream, stream}) {
      EXPECT_EQ(std::feof(scanned) != 0, referenceAtEnd);
      EXPECT_EQ(Rest(scanned), referenceRest);
      std::fclose(scanned);
    }
  }
}

}  // namespace
