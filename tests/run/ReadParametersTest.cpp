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

const std::vector<std::string> kDefaultLines = {"EbN0_low=1.0",  "EbN0_high=3.5",  "EbN0_step=0.1",
                                                "volume=500000", "maxBlockErr=20", "kst=0",
                                                "showStep=250",  "iter=50"};

// Every value differs from its default, so a value set into the wrong field shows.
const std::vector<std::string> kChangedLines = {"EbN0_low=0.5",  "EbN0_high=2.25", "EbN0_step=0.25",
                                                "volume=100000", "maxBlockErr=7",  "kst=12345",
                                                "showStep=10",   "iter=30"};
const TParameters kChanged{0.5f, 2.25f, 0.25f, 100000, 7, 12345, 10, 30};

// kChangedLines with line `index` replaced by `replacement`.
std::vector<std::string> ChangedWith(size_t index, const std::string& replacement) {
  std::vector<std::string> lines = kChangedLines;
  lines[index] = replacement;
  return lines;
}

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

void ExpectParams(const TParameters& actual, const TParameters& expected) {
  EXPECT_EQ(actual.EbN0_low, expected.EbN0_low);
  EXPECT_EQ(actual.EbN0_high, expected.EbN0_high);
  EXPECT_EQ(actual.EbN0_step, expected.EbN0_step);
  EXPECT_EQ(actual.volume, expected.volume);
  EXPECT_EQ(actual.maxBlockErr, expected.maxBlockErr);
  EXPECT_EQ(actual.kst, expected.kst);
  EXPECT_EQ(actual.showStep, expected.showStep);
  EXPECT_EQ(actual.iter, expected.iter);
}

// Reads what is left in the stream.
std::string Rest(FILE* stream) {
  std::string rest;
  for (int c = std::getc(stream); c != EOF; c = std::getc(stream)) {
    rest += static_cast<char>(c);
  }
  return rest;
}

FILE* OpenText(const std::string& text) {
  return fmemopen(const_cast<char*>(text.data()), text.size(), "r");
}

// A fresh directory per test, removed afterwards.
class ReadParametersFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ReadParametersTest-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& text, const std::string& name = "param.dat") {
    const fs::path path = dir_ / name;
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
  TParameters params;
  EXPECT_EQ(ReadParameters(params, Write(c.text).c_str()), c.complete);
  ExpectParams(params, c.expected);
}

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
       p.EbN0_low = 0.5f;
       p.EbN0_high = 2.25f;
       p.EbN0_step = 0.25f;
     })},
    {"ShortFile",
     Lines({"EbN0_low=0.5", "EbN0_high=2.25", "EbN0_step=0.25", "volume=100000", "maxBlockErr=7"}),
     false, ChangedExcept([](TParameters& p) {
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

TEST_F(ReadParametersFileTest, MissingFileReturnsFalse) {
  TParameters params;
  EXPECT_FALSE(ReadParameters(params, (dir_ / "param.dat").c_str()));
  ExpectParams(params, TParameters{});
}

TEST_F(ReadParametersFileTest, UnreadableFileReturnsFalse) {
  TParameters params;
  EXPECT_FALSE(ReadParameters(params, dir_.c_str()));  // a directory opens but cannot be read
  ExpectParams(params, TParameters{});
}

TEST_F(ReadParametersFileTest, ReadsParamDatOfWorkingDirectoryByDefault) {
  Write(Lines(kChangedLines));
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  TParameters params;
  const bool complete = ReadParameters(params);
  fs::current_path(previous);
  EXPECT_TRUE(complete);
  ExpectParams(params, kChanged);
}

TEST(ReadParametersTest, ShippedParamDatHoldsDefaults) {
  TParameters params{0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0};
  EXPECT_TRUE(ReadParameters(params, LDPCSIM_SOURCE_DIR "/param.dat"));
  ExpectParams(params, TParameters{});
}

TEST(ReadParametersTest, StreamStaysOpenAfterEighthLine) {
  const std::string text = Lines(kChangedLines) + "ninth line\n";
  FILE* stream = OpenText(text);
  ASSERT_NE(stream, nullptr);
  TParameters params;
  EXPECT_TRUE(ReadParameters(params, stream));
  ExpectParams(params, kChanged);
  EXPECT_EQ(Rest(stream), "ninth line\n");
  std::fclose(stream);
}

// fscanf's "%ld" is the reference for which characters a number consumes and, as glibc saturates
// it, for the 64-bit value; the 32-bit reading is that value saturated to 32 bits.
TEST(ScanDecimalTest, ConsumesWhatFscanfConsumes) {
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
  for (const std::string input : inputs) {
    SCOPED_TRACE("input \"" + input + "\"");
    FILE* reference = OpenText(input);
    FILE* wideStream = OpenText(input);
    FILE* stream = OpenText(input);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(wideStream, nullptr);
    ASSERT_NE(stream, nullptr);
    long expected = -1;
    const bool expectedConverted = std::fscanf(reference, "%ld", &expected) == 1;
    int64_t wide = -1;
    EXPECT_EQ(ScanDecimalInt64(wideStream, wide), expectedConverted);
    EXPECT_EQ(wide, expected);
    int32_t value = -1;
    EXPECT_EQ(ScanDecimalInt32(stream, value), expectedConverted);
    EXPECT_EQ(value, std::clamp<long>(expected, INT32_MIN, INT32_MAX));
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
