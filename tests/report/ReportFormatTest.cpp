/*
 * Pins each report line layout to exact text in both directions. FormatReportLine must print the
 * given values as a fixed string, and ParseReportLine must read that string back and flag whether
 * printing what it read would reproduce the input. A table of altered texts checks which inputs
 * are refused and which are read inexactly. The result-file fixtures are split line by line, and
 * each line must parse as exactly one kind. The lines are then folded into points and compared
 * with the expected counts and rates, with NaN matched through SameReal because NaN never equals
 * itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "report/ReportFormat.h"

namespace {

// Covers speeds after zero elapsed time and points at minus infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Negating a quiet NaN sets its sign bit, so a C library that shows that sign would print "-nan";
// the layouts must print plain "nan" instead.
const double kNegativeNaN = -std::numeric_limits<double>::quiet_NaN();

// A line's values and its exact text: printing the values gives the text, and reading the text
// gives them back (or `readBack`, when the line shows only part of a value).
struct TLayoutCase {
  const char* Name;
  std::string Text;
  std::function<std::string()> Format;
  // True only if the text parses, is flagged exact and yields the expected values.
  std::function<bool(std::string_view)> ReadsBackExactly;
};

// readBack defaults to the printed values and is needed only when a layout drops part of a value,
// as the start-time line drops the year.
template <class Line>
TLayoutCase Layout(const char* name, const Line& values, std::string text,
                   const std::optional<Line>& readBack = std::nullopt) {
  // Both lambdas capture their values by copy, so each entry of kLayouts owns everything it uses
  // when the test calls it later.
  return {name, std::move(text), [values] { return FormatReportLine(values); },
          [expected = readBack.value_or(values)](std::string_view line) {
            const auto read = ParseReportLine<Line>(line);
            // Values are compared with ==, so these cases hold no NaN; NaN lines are tested
            // separately below.
            return read && read->Exact && read->Values == expected;
          }};
}

// Six text lines and a closing empty line, seven line feeds in all; kReads builds its broken
// headers by altering copies of it.
const std::string kFileHeader =
    "DVB-S2 Low-density Parity-Check Codes Simulator\n"
    "Channel parameters:\n"
    "  Channel with AWGN and BPSK\n"
    "LDPC parameters:\n"
    "  Code length 64800, data length 32400, code rate 0.50\n"
    "  Sum-product decoding with 50 iteration \n"
    "\n";

// Every piece of every layout shows in one of these texts, so a changed character of a layout
// changes one of them.
const TLayoutCase kLayouts[] = {
    Layout("HeaderInResultFile", THeader{false, 64800, 32400, 0.5, 50}, kFileHeader),
    Layout("HeaderOnConsole", THeader{true, 16200, 12150, 0.75, 3},
           "DVB-S2 Low-Density Parity-Check Codes Simulator\n"
           "Channel parameters:\n"
           "  Channel with AWGN and BPSK\n"
           "LDPC parameters:\n"
           "  Code length 16200, data length 12150, code rate 0.75\n"
           "  Sum-product decoding with 3 iteration \n"
           "\n"),
    Layout("StartTimeWithoutYear", TStartTimeLine{"Sat Mar 01 09:05:07 2025", 42},
           "Start time: Sat Mar 01 09:05:07.042\n",
           std::optional(TStartTimeLine{"Sat Mar 01 09:05:07", 42})),
    Layout("Point", TPointLine{0.75, -2.25}, "EbN0=0.75 (EsN0=-2.25)\n"),
    Layout("PointAtMinusInfinity", TPointLine{-kInf, -kInf}, "EbN0=-inf (EsN0=-inf)\n"),
    Layout("FinalCounts", TCountsLine{false, 16, 518400, 150023, 36017, 16},
           "  Blocks = 16 Bits = 518400 ChErr = 150023, LDPCErr = 36017, LDPCBLErr = 16\n"),
    Layout("ProgressCountsAtTheTopOf32Bits", TCountsLine{true, 0, 2147483647, 1, 0, 2147483647},
           "  --Blocks = 0 Bits = 2147483647 ChErr = 1, LDPCErr = 0, LDPCBLErr = 2147483647\n"),
    Layout("CountsPast32Bits",
           TCountsLine{false, 67902, 2147483648, 4294967297, 4611686018427387904, 1},
           "  Blocks = 67902 Bits = 2147483648 ChErr = 4294967297, LDPCErr = 4611686018427387904, "
           "LDPCBLErr = 1\n"),
    Layout("CountsAtTheTopOf64Bits", TCountsLine{true, INT64_MAX, INT64_MAX, 0, INT64_MAX, 0},
           "  --Blocks = 9223372036854775807 Bits = 9223372036854775807 ChErr = 0, "
           "LDPCErr = 9223372036854775807, LDPCBLErr = 0\n"),
    Layout("FinalRates", TRatesLine{false, 0.125, 0.0625, 1.0},
           "  ChBER = 1.25e-01 LDPCBER = 6.25e-02 LDPCFER = 1.00e+00\n"),
    Layout("ProgressRatesWithThreeDigitExponent", TRatesLine{true, 0.0, 1.5e-100, 0.0},
           "  --ChBER = 0.00e+00 LDPCBER = 1.50e-100 LDPCFER = 0.00e+00\n"),
    Layout("FinalTime", TTimeLine{false, 11, 15}, "  Modeling time: 11.015 s\n"),
    Layout("ProgressTimeBelowOneSecond", TTimeLine{true, 0, 5}, "  --Modeling time: 0.005 s\n"),
    Layout("TimeOfMoreSecondsThanAnIntHolds", TTimeLine{false, 3000000000, 999},
           "  Modeling time: 3000000000.999 s\n"),
    Layout("FinalSpeedPadded", TSpeedLine{false, 47.25}, "  Decoding speed:  47.25 kbps\n"),
    Layout("ProgressSpeedWiderThanItsField", TSpeedLine{true, 1234.5},
           "  --Decoding speed: 1234.50 kbps\n"),
    Layout("SpeedAfterNoTime", TSpeedLine{false, kInf}, "  Decoding speed:    inf kbps\n"),
};

// Each case must both print and read the fixed text, so a change that keeps printer and parser
// agreeing with each other still fails here.
TEST(ReportFormat, EveryLayoutPrintsAndReadsBackItsValues) {
  for (const auto& c : kLayouts) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Format(), c.Text);
    EXPECT_TRUE(c.ReadsBackExactly(c.Text));
  }
}

// Only the NaN-ness of the parsed rates is checked, since NaN values cannot be compared with ==.
TEST(ReportFormat, NaNRatesAndSpeedsShowWithoutSign) {
  EXPECT_EQ(FormatReportLine(TRatesLine{false, kNegativeNaN, kNegativeNaN, kNegativeNaN}),
            "  ChBER = nan LDPCBER = nan LDPCFER = nan\n");
  EXPECT_EQ(FormatReportLine(TSpeedLine{true, kNegativeNaN}), "  --Decoding speed:    nan kbps\n");
  const auto rates = ParseReportLine<TRatesLine>("  ChBER = nan LDPCBER = nan LDPCFER = nan\n");
  ASSERT_TRUE(rates);
  EXPECT_TRUE(std::isnan(rates->Values.ChBER) && std::isnan(rates->Values.LDPCBER) &&
              std::isnan(rates->Values.LDPCFER));
}

// Refused: not a line of that kind; Inexact: parsed, but printing the values would give other
// text; Exact: the text is just what printing gives.
enum class TReading { Refused, Inexact, Exact };

// Collapses a parse result into one of the three outcomes, so a table row can name the outcome it
// expects.
template <class Line>
TReading ReadingOf(std::string_view text) {
  const auto line = ParseReportLine<Line>(text);
  if (!line) return TReading::Refused;
  return line->Exact ? TReading::Exact : TReading::Inexact;
}

// Read holds an instantiation of ReadingOf, which picks the line kind that the text is parsed as.
struct TReadCase {
  const char* Name;
  TReading (*Read)(std::string_view);
  std::string Text;
  TReading Expected;
};

// from must occur in text: for a position of npos, std::string::replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

constexpr auto kRefused = TReading::Refused;
constexpr auto kInexact = TReading::Inexact;
constexpr auto kExact = TReading::Exact;
// Each ReadingOf instantiation decays to a plain function pointer, matching the type of
// TReadCase::Read.
const auto kHeader = ReadingOf<THeader>;
const auto kStart = ReadingOf<TStartTimeLine>;
const auto kPoint = ReadingOf<TPointLine>;
const auto kCounts = ReadingOf<TCountsLine>;
const auto kRates = ReadingOf<TRatesLine>;
const auto kTime = ReadingOf<TTimeLine>;
const auto kSpeed = ReadingOf<TSpeedLine>;

// Texts the layouts refuse, read with values that printf would have printed otherwise
// (inexact), or read as printed.
const TReadCase kReads[] = {
    {"HeaderOtherChannel", kHeader, Replaced(kFileHeader, "BPSK", "QPSK"), kRefused},
    {"HeaderWithoutBlankAfterIteration", kHeader,
     Replaced(kFileHeader, "iteration \n", "iteration\n"), kRefused},
    {"HeaderWithoutEmptyLine", kHeader, kFileHeader.substr(0, kFileHeader.size() - 1), kRefused},
    {"HeaderOtherBanner", kHeader, Replaced(kFileHeader, "density", "DENSITY"), kRefused},
    {"StartTimeCut", kStart, "Start time: Sat Mar 01 09:05.042\n", kRefused},
    {"StartTimeNegativeMilliseconds", kStart, "Start time: Sat Mar 01 09:05:07.-42\n", kRefused},
    {"StartTimeMillisecondsOverflow", kStart, "Start time: Sat Mar 01 09:05:07.65536\n", kRefused},
    {"StartTimeUnpaddedMilliseconds", kStart, "Start time: Sat Mar 01 09:05:07.42\n", kInexact},
    {"PointWithoutParenthesis", kPoint, "EbN0=0.75 (EsN0=-2.25\n", kRefused},
    {"PointWithThreeDecimals", kPoint, "EbN0=0.750 (EsN0=-2.25)\n", kInexact},
    {"CountsOneCharacterChanged", kCounts,
     "  Blocks = 16 Bits = 518400 ChErr = 150023; LDPCErr = 36017, LDPCBLErr = 16\n", kRefused},
    {"CountsFieldMissing", kCounts, "  Blocks = 16 Bits = 518400 ChErr = 150023, LDPCErr = 36017\n",
     kRefused},
    {"CountsValueMissing", kCounts,
     "  Blocks = Bits = 518400 ChErr = 150023, LDPCErr = 36017, LDPCBLErr = 16\n", kRefused},
    {"CountsTrailingText", kCounts,
     "  Blocks = 16 Bits = 518400 ChErr = 150023, LDPCErr = 36017, LDPCBLErr = 16 blocks\n",
     kRefused},
    {"CountsWithoutLineEnd", kCounts,
     "  Blocks = 16 Bits = 518400 ChErr = 150023, LDPCErr = 36017, LDPCBLErr = 16", kRefused},
    {"CountsAndAnotherLine", kCounts,
     "  Blocks = 16 Bits = 518400 ChErr = 150023, LDPCErr = 36017, LDPCBLErr = 16\n\n", kRefused},
    {"CountsNegative", kCounts,
     "  Blocks = 16 Bits = 518400 ChErr = -1, LDPCErr = 36017, LDPCBLErr = 16\n", kRefused},
    {"CountsOverflow", kCounts,
     "  Blocks = 16 Bits = 9223372036854775808 ChErr = 150023, LDPCErr = 36017, LDPCBLErr = 16\n",
     kRefused},
    {"CountsFarPast64Bits", kCounts,
     "  Blocks = 16 Bits = 518400 ChErr = 150023, LDPCErr = 36017, LDPCBLErr = "
     "99999999999999999999999\n",
     kRefused},
    {"CountsHalfAMark", kCounts,
     "  -Blocks = 16 Bits = 518400 ChErr = 150023, LDPCErr = 36017, LDPCBLErr = 16\n", kRefused},
    {"CountsWithPlusSign", kCounts,
     "  Blocks = +16 Bits = 518400 ChErr = 150023, LDPCErr = 36017, LDPCBLErr = 16\n", kRefused},
    {"CountsPadded", kCounts,
     "  Blocks =  16 Bits = 518400 ChErr = 150023, LDPCErr = 36017, LDPCBLErr = 16\n", kInexact},
    {"CountsWithLeadingZero", kCounts,
     "  --Blocks = 016 Bits = 518400 ChErr = 150023, LDPCErr = 36017, LDPCBLErr = 16\n", kInexact},
    {"RatesOverflow", kRates, "  ChBER = 1.45e+999 LDPCBER = 6.95e-02 LDPCFER = 1.00e+00\n",
     kRefused},
    {"RatesNotANumber", kRates, "  ChBER = x.45e-01 LDPCBER = 6.95e-02 LDPCFER = 1.00e+00\n",
     kRefused},
    {"RatesFieldMissing", kRates, "  ChBER = 1.45e-01 LDPCBER = 6.95e-02\n", kRefused},
    {"RatesWithThreeDigits", kRates, "  ChBER = 1.450e-01 LDPCBER = 6.95e-02 LDPCFER = 1.00e+00\n",
     kInexact},
    {"RatesWithSignedNaN", kRates, "  ChBER = -nan LDPCBER = -nan LDPCFER = -nan\n", kInexact},
    {"RatesWithNaN", kRates, "  --ChBER = nan LDPCBER = nan LDPCFER = nan\n", kExact},
    {"TimeOverOneSecondOfMilliseconds", kTime, "  Modeling time: 11.1015 s\n", kRefused},
    {"TimeNegativeMilliseconds", kTime, "  Modeling time: 11.-15 s\n", kRefused},
    {"TimeInOtherUnit", kTime, "  Modeling time: 11.015 ms\n", kRefused},
    {"TimeWithoutMilliseconds", kTime, "  Modeling time: 11 s\n", kRefused},
    {"TimeUnpaddedMilliseconds", kTime, "  --Modeling time: 11.15 s\n", kInexact},
    {"SpeedInOtherUnit", kSpeed, "  Decoding speed:  47.06 kbit\n", kRefused},
    {"SpeedUnpadded", kSpeed, "  Decoding speed: 47.06 kbps\n", kInexact},
    {"SpeedWithSignedNaN", kSpeed, "  Decoding speed:   -nan kbps\n", kInexact},
    {"SpeedWithNaN", kSpeed, "  Decoding speed:    nan kbps\n", kExact},
};

// Inexact cases show that texts printf would not produce, such as padding or a leading zero, are
// accepted but flagged; refused cases show that a stray, missing or out-of-range piece rejects the
// whole line.
TEST(ReportFormat, ReadsOnlyTheLayoutAndTellsPrintedLinesApart) {
  for (const auto& c : kReads) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Read(c.Text), c.Expected);
  }
}

// A point of a result file as tools/plot_results.py takes it (tests/tools/test_plot_results.py
// expects the same values): the counts and rates of its last report, partial when that report
// is a progress report. NaN rates compare equal.
struct TFixturePoint {
  double EbN0 = 0;
  double EsN0 = 0;
  TCountsLine Counts;
  TRatesLine Rates;
  bool Partial = true;
};

// Equal values, or both NaN, so a NaN rate in the expectations matches a NaN read from a fixture.
bool SameReal(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// Lets EXPECT_EQ compare vectors of points. The counts' and rates' own Progress flags are left
// out, and Partial stands for the rates' flag.
bool operator==(const TFixturePoint& a, const TFixturePoint& b) {
  const auto& c = a.Counts;
  const auto& d = b.Counts;
  return SameReal(a.EbN0, b.EbN0) && SameReal(a.EsN0, b.EsN0) && c.Blocks == d.Blocks &&
         c.Bits == d.Bits && c.ChErr == d.ChErr && c.LDPCErr == d.LDPCErr &&
         c.LDPCBLErr == d.LDPCBLErr && SameReal(a.Rates.ChBER, b.Rates.ChBER) &&
         SameReal(a.Rates.LDPCBER, b.Rates.LDPCBER) && SameReal(a.Rates.LDPCFER, b.Rates.LDPCFER) &&
         a.Partial == b.Partial;
}

// gtest calls this to show a point in failure messages instead of its raw bytes.
void PrintTo(const TFixturePoint& p, std::ostream* os) {
  *os << "EbN0 " << p.EbN0 << " EsN0 " << p.EsN0 << " counts " << p.Counts.Blocks << ' '
      << p.Counts.Bits << ' ' << p.Counts.ChErr << ' ' << p.Counts.LDPCErr << ' '
      << p.Counts.LDPCBLErr << " rates " << p.Rates.ChBER << ' ' << p.Rates.LDPCBER << ' '
      << p.Rates.LDPCFER << (p.Partial ? " partial" : "");
}

// Fills the fields positionally, in the declaration order of TFixturePoint.
TFixturePoint Point(double ebN0, double esN0, TCountsLine counts, TRatesLine rates, bool partial) {
  return {ebN0, esN0, counts, rates, partial};
}

// What reading one fixture yields, and what kFixtures expects of it.
struct TFixture {
  std::vector<TFixturePoint> Points;
  std::vector<size_t> InexactLines;  // numbered from 1
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keys are sorted by file name, so iterating the map gives names in the order that the sorted
// directory listing is compared against. Rates are written with the digits the files print. In
// noblocks.txt the counts stay at their defaults and every rate is NaN.
const std::map<std::string, TFixture> kFixtures = {
    {"complete.txt",
     {{Point(0.5, -2.51, {false, 16, 518400, 150023, 36017, 16}, {false, 1.45e-01, 6.95e-02, 1.0},
             false),
       Point(0.75, -2.26, {false, 16, 518400, 142811, 6731, 5},
             {false, 1.38e-01, 1.30e-02, 3.12e-01}, false),
       Point(1.0, -2.01, {false, 16, 518400, 135604, 0, 0}, {false, 1.31e-01, 0.0, 0.0}, false)},
      {}}},
    {"stopped.txt",
     {{Point(1.0, -2.01, {false, 32, 1036800, 271502, 0, 0}, {false, 1.31e-01, 0.0, 0.0}, false),
       Point(1.25, -1.76, {true, 16, 518400, 128702, 37, 1}, {true, 1.24e-01, 7.14e-05, 6.25e-02},
             true)},
      {}}},
    // Its first point as a C library that shows the sign of a NaN prints it.
    {"noblocks.txt",
     {{Point(1.0, -2.01, {}, {false, kNaN, kNaN, kNaN}, false),
       Point(1.5, -1.51, {}, {false, kNaN, kNaN, kNaN}, false)},
      {11, 13}}},
    {"second.txt",
     {{Point(0.75, -2.26, {false, 16, 518400, 142811, 21876, 16}, {false, 1.38e-01, 4.22e-02, 1.0},
             false),
       Point(1.0, -2.01, {false, 16, 518400, 135604, 2417, 9},
             {false, 1.31e-01, 4.66e-03, 5.62e-01}, false)},
      {}}},
};

// How many kinds of line read a line, and whether the last of them read it exactly.
struct TLineReading {
  // Counted so that a line claimed by two layouts, or by none, fails the check.
  int Kinds = 0;
  // Overwritten by each kind that reads the line, so it is meaningful only when Kinds is 1.
  bool Exact = false;
};

// Tries one kind of line; on success it counts the kind, records exactness and hands the values to
// use, which folds them into the fixture.
template <class Line, class Use>
void ReadAs(std::string_view line, TLineReading& reading, Use use) {
  if (const auto parsed = ParseReportLine<Line>(line)) {
    ++reading.Kinds;
    reading.Exact = parsed->Exact;
    use(parsed->Values);
  }
}

// Reads a fixture: its header, then every line as exactly one kind of line (the empty line that
// ends a report included), folding the lines into points.
TFixture ReadFixture(const std::filesystem::path& path) {
  // Binary mode keeps every byte, so a carriage return stays inside the line and would make it
  // fail to parse.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  // The view points into contents, which lives until the function returns.
  const std::string_view text = contents.view();
  TFixture fixture;

  // Only the header's line count matters here; it is taken from a default-valued header so that it
  // follows the layout, seven for kFileHeader.
  const std::string header = FormatReportLine(THeader{});
  const auto headerLines = static_cast<size_t>(std::count(header.begin(), header.end(), '\n'));
  size_t start = 0;
  // start ends just past the header's last line feed, at the first body line.
  for (size_t i = 0; i < headerLines; ++i) start = text.find('\n', start) + 1;
  // The header is parsed as one multi-line block, not line by line.
  const auto read = ParseReportLine<THeader>(text.substr(0, start));
  EXPECT_TRUE(read && read->Exact) << "header";

  // File lines are numbered from 1, so the first body line gets headerLines + 1.
  size_t number = headerLines;
  // Each line is taken with its line feed, as the layouts include it; bytes after the last line
  // feed are left for the check after the loop.
  for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    const std::string_view line = text.substr(start, end + 1 - start);
    ++number;
    TLineReading reading;
    // The empty line that closes a report belongs to no layout, so it counts here as one exact
    // reading.
    if (line == kReportEnd) reading = {1, true};
    auto ignore = [](const auto&) {};
    ReadAs<TStartTimeLine>(line, reading, ignore);
    // A point line opens a new point, which stays partial until a final rates line arrives.
    ReadAs<TPointLine>(line, reading, [&](const TPointLine& p) {
      fixture.Points.push_back({p.EbN0, p.EsN0, {}, {}, true});
    });
    ReadAs<TCountsLine>(line, reading, [&](const TCountsLine& c) {
      // Counts or rates that come before any point line have nowhere to go and are dropped, though
      // the line still counts as read.
      if (!fixture.Points.empty()) fixture.Points.back().Counts = c;
    });
    ReadAs<TRatesLine>(line, reading, [&](const TRatesLine& r) {
      if (fixture.Points.empty()) return;
      fixture.Points.back().Rates = r;
      // A progress rates line leaves the point partial and a final one completes it; a later rates
      // line of the same point overrides both.
      fixture.Points.back().Partial = r.Progress;
    });
    ReadAs<TTimeLine>(line, reading, ignore);
    ReadAs<TSpeedLine>(line, reading, ignore);
    // Exactly one kind must claim each line.
    EXPECT_EQ(reading.Kinds, 1) << "line " << number << ": " << line;
    if (!reading.Exact) fixture.InexactLines.push_back(number);
  }
  // start stops just after the last line feed, so any byte beyond it is a last line without its
  // line end.
  EXPECT_EQ(start, text.size()) << "a last line without its line end";
  return fixture;
}

// The result files that the plot tool's tests read: every line is read with the values those
// tests expect, and exactly as printed unless another C library printed it.
TEST(ReportFormat, ReadsThePlotToolsFixtures) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(LDPCSIM_REPORT_FIXTURES))
    if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
  // directory_iterator yields entries in no set order, so the names are sorted before they are
  // compared with the map's keys.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected;
  for (const auto& [name, fixture] : kFixtures) expected.push_back(name);
  // ASSERT ends the test here, so no fixture is read while the two name lists differ.
  ASSERT_EQ(names, expected) << "a fixture without expected values, or one missing";

  for (const auto& [name, fixture] : kFixtures) {
    SCOPED_TRACE(name);
    const TFixture read = ReadFixture(std::filesystem::path(LDPCSIM_REPORT_FIXTURES) / name);
    EXPECT_EQ(read.Points, fixture.Points);
    EXPECT_EQ(read.InexactLines, fixture.InexactLines);
  }
}

}  // namespace
