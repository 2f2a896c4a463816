/*
 * Tests the text form of the resume record. A fully filled record must format to exactly `kText`
 * and parse back to the same text. Then each case in `kLines` edits one piece of `kText` and
 * expects one of two outcomes. Either the parse succeeds and the record formats back to the edited
 * text, or it is refused with a message naming the 1-based line at fault. `ParseResumeRecord`
 * returns a variant that holds either the record or that message.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <variant>

#include "run/TResumeRecord.h"

namespace {

// A record after the progress report at block 3 of the second point, with counts past 2^31.
TResumeRecord Values() {
  TResumeRecord r;
  r.Params.EbN0_low = 1.3f;
  // Negative zero checks that the sign bit survives, which `kText` writes as 0x80000000.
  r.Params.EbN0_high = -0.0f;
  r.Params.EbN0_step = 0.25f;
  r.Params.volume = 9223372036854775807;
  // Written as a sum because 2147483648 does not fit an int literal; this is the int32 minimum.
  r.Params.maxBlockErr = -2147483647 - 1;
  r.Params.kst = 11;
  r.Params.showStep = 3;
  r.Params.iter = 20;
  r.CodeLength = 64800;
  r.DataLength = 32400;
  r.Iterations = 20;
  r.Point = 1;
  r.Last = TLastReport::Progress;
  r.Counts = {.Blocks = 3000000000,
              .Bits = 97200000000000,
              .ChBits = 0,
              .ChErr = 22817,
              .LDPCErr = 4294967296,
              .LDPCBLErr = 0};
  r.BlocksBefore = 8;
  r.Length = 1044;
  // Gives bytes 00, 11, … ff twice over, matching the sha256 line of `kText`.
  for (size_t i = 0; i < r.Hash.size(); ++i) r.Hash[i] = static_cast<uint8_t>(0x11 * (i % 16));
  return r;
}

const std::string kText =
    "ldpcsim-resume-record 1\n"
    "EbN0_low 0x3fa66666\n"
    "EbN0_high 0x80000000\n"
    "EbN0_step 0x3e800000\n"
    "volume 9223372036854775807\n"
    "maxBlockErr -2147483648\n"
    "kst 11\n"
    "showStep 3\n"
    "iter 20\n"
    "code 64800 32400 20\n"
    "point 1\n"
    "report progress\n"
    "blocks 3000000000\n"
    "bits 97200000000000\n"
    "ChErr 22817\n"
    "LDPCErr 4294967296\n"
    "LDPCBLErr 0\n"
    "blocksBefore 8\n"
    "length 1044\n"
    "sha256 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";

TEST(ResumeRecord, WritesAndReadsEveryValue) {
  EXPECT_EQ(FormatResumeRecord(Values()), kText);
  const auto parsed = ParseResumeRecord(kText);
  ASSERT_TRUE(std::holds_alternative<TResumeRecord>(parsed)) << std::get<std::string>(parsed);
  // Formatting the parsed record must reproduce the text, so no value is lost on the way in.
  EXPECT_EQ(FormatResumeRecord(std::get<TResumeRecord>(parsed)), kText);
  const TResumeRecord& r = std::get<TResumeRecord>(parsed);
  // Compared as bits, since -0.0f == 0.0f would pass even if the sign were lost.
  EXPECT_EQ(std::bit_cast<uint32_t>(r.Params.EbN0_high), 0x80000000u);
  // 2^32 shows the count is held in more than 32 bits.
  EXPECT_EQ(r.Counts.LDPCErr, 4294967296);
  EXPECT_EQ(r.Last, TLastReport::Progress);
}

struct TLineCase {
  const char* Name;
  std::string From;     // a piece of kText
  std::string To;       // what replaces it
  std::string Outcome;  // the reason, or "" when the record reads
};

// Lets gtest print a failing case by its name rather than its raw bytes.
void PrintTo(const TLineCase& c, std::ostream* os) {
  *os << c.Name;
}

// Each `From` must occur in `kText`. "record 1\n" matches the end of the first line, and "Empty"
// replaces the whole text.
const TLineCase kLines[] = {
    {"FinalReport", "report progress\n", "report final\n", ""},
    {"NoReport", "report progress\n", "report none\n", ""},
    {"NegativeCount", "ChErr 22817\n", "ChErr -22817\n", ""},  // refused by CheckResume
    {"CountPast63Bits", "blocks 3000000000\n", "blocks 9223372036854775808\n",
     "line 13 holds a number past 2^63 - 1"},
    {"CountFarPast63Bits", "bits 97200000000000\n", "bits 99999999999999999999999\n",
     "line 14 holds a number past 2^63 - 1"},
    {"IntegerPast31Bits", "kst 11\n", "kst 2147483648\n", "line 7 holds a number past 2^31 - 1"},
    {"OtherVersion", "record 1\n", "record 2\n", "line 1 names version 2, not 1"},
    {"NotARecord", "ldpcsim-resume-record 1\n", "a note\n",
     "line 1 is not \"ldpcsim-resume-record …\""},
    {"Empty", kText, "", "line 1 is not \"ldpcsim-resume-record …\""},
    {"LineMissing", "kst 11\n", "", "line 7 is not \"kst …\""},
    {"LinesSwapped", "kst 11\nshowStep 3\n", "showStep 3\nkst 11\n", "line 7 is not \"kst …\""},
    {"Cut",
     "length 1044\nsha256 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n",
     "length 10", "line 19 has text after its value, or no line end"},
    {"ShortHash", "ccddeeff\n", "ccddee\n", "line 20 lacks its 64 hexadecimal digits"},
    {"LineAfterTheEnd", "ccddeeff\n", "ccddeeff\nmore\n", "line 21 is past the record's end"},
    {"TextAfterValue", "point 1\n", "point 1 \n",
     "line 11 has text after its value, or no line end"},
    {"UnknownReport", "report progress\n", "report partial\n", "line 12 names no kind of report"},
    {"ReportWithSuffix", "report progress\n", "report progressive\n",
     "line 12 names no kind of report"},
    {"LeadingZero", "blocks 3000000000\n", "blocks 03000000000\n",
     "line 13 is not written as the program writes it"},
    {"PlusSign", "kst 11\n", "kst +11\n", "line 7 lacks its number"},
    {"UppercaseHash", "ccddeeff\n", "CCDDEEFF\n",
     "line 20 is not written as the program writes it"},
    {"FloatAsDecimal", "EbN0_low 0x3fa66666\n", "EbN0_low 1.3\n", "line 2 lacks its bit pattern"},
    {"FloatShortPattern", "EbN0_low 0x3fa66666\n", "EbN0_low 0x3fa6666\n",
     "line 2 is not written as the program writes it"},
    {"CrLf", "kst 11\n", "kst 11\r\n", "line 7 has text after its value, or no line end"},
};

class ResumeRecordLine : public testing::TestWithParam<TLineCase> {};

// One changed piece of a record: read as the program's own text, or refused naming its line.
TEST_P(ResumeRecordLine, ReadsOrNamesTheLine) {
  const TLineCase& c = GetParam();
  std::string text = kText;
  // Only the first occurrence is replaced. A `From` missing from `kText` fails here instead of
  // testing the unchanged text.
  const size_t at = text.find(c.From);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, c.From.size(), c.To);
  const auto parsed = ParseResumeRecord(text);
  if (c.Outcome.empty()) {
    ASSERT_TRUE(std::holds_alternative<TResumeRecord>(parsed)) << std::get<std::string>(parsed);
    // Accepted text must format back to itself, so only the program's own spelling of a record is
    // read.
    EXPECT_EQ(FormatResumeRecord(std::get<TResumeRecord>(parsed)), text);
  } else {
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), c.Outcome);
  }
}

// Test names come from `Name`, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Lines, ResumeRecordLine, testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
