#pragma once

#include <cinttypes>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The lines of the report that a run writes to the console and to its result file. Each kind of
// line has one layout (ReportFormat.cpp) that both prints it and reads it back; README's output
// section and tools/plot_results.py show the same layouts as printf forms.

// A count of a report (blocks, bits, errors) and its printf conversion, kept together: every
// digit of a 64-bit count, as "%d" prints a count within 32 bits.
using TCount = int64_t;
inline constexpr char kCountConversion[] = "%" PRId64;

// The header, seven lines ending with an empty one.
struct THeader {
  bool Console = false;  // the console's banner reads "Density", the result file's "density"
  int32_t CodeLength = 0;
  int32_t DataLength = 0;
  double CodeRate = 0;
  int32_t Iterations = 0;
  bool operator==(const THeader&) const = default;
};

struct TStartTimeLine {
  // CalendarText's local time, of which the line shows the first 19 characters (no year).
  std::string Calendar;
  unsigned short Milliseconds = 0;
  bool operator==(const TStartTimeLine&) const = default;
};

struct TPointLine {
  double EbN0 = 0;
  double EsN0 = 0;
  bool operator==(const TPointLine&) const = default;
};

// The four lines of a report, followed by kReportEnd. `Progress` selects the form written every
// showStep blocks, whose lines start with "  --" instead of "  ".
struct TCountsLine {
  bool Progress = false;
  TCount Blocks = 0;
  TCount Bits = 0;
  TCount ChErr = 0;
  TCount LDPCErr = 0;
  TCount LDPCBLErr = 0;
  bool operator==(const TCountsLine&) const = default;
};

// A NaN rate (a point without blocks) shows as "nan" whatever its sign bit.
struct TRatesLine {
  bool Progress = false;
  double ChBER = 0;
  double LDPCBER = 0;
  double LDPCFER = 0;
  bool operator==(const TRatesLine&) const = default;
};

struct TTimeLine {
  bool Progress = false;
  long Seconds = 0;
  long Milliseconds = 0;  // 0..999
  bool operator==(const TTimeLine&) const = default;
};

// Information kbit/s; a NaN shows as "nan" whatever its sign bit.
struct TSpeedLine {
  bool Progress = false;
  double Kbps = 0;
  bool operator==(const TSpeedLine&) const = default;
};

// The empty line that ends a report.
inline constexpr char kReportEnd[] = "\n";

template <class Line>
concept ReportLine = std::same_as<Line, THeader> || std::same_as<Line, TStartTimeLine> ||
    std::same_as<Line, TPointLine> || std::same_as<Line, TCountsLine> ||
    std::same_as<Line, TRatesLine> || std::same_as<Line, TTimeLine> ||
    std::same_as<Line, TSpeedLine>;

// The text of a line, line end included.
template <ReportLine Line>
std::string FormatReportLine(const Line& line);

// A line read back: the values it shows, and whether it is byte for byte the text that
// FormatReportLine prints for them (a line the program wrote).
template <ReportLine Line>
struct TParsedLine {
  Line Values;
  bool Exact = false;
};

// Reads `text`, one whole line with its line end (the header: its seven lines), as a `Line`.
// Nothing when the text does not follow the layout: other or missing text, a missing field,
// text after the line end, or a number its field cannot hold (a negative count, a value out of
// range). Spaces before a number are passed over, like other forms printf would not have
// printed for the values read; they make the line inexact.
template <ReportLine Line>
std::optional<TParsedLine<Line>> ParseReportLine(std::string_view text);
