/*
 * Prints and reads back the report's lines, with one layout per kind of line written once as a
 * template over the format type. TPrinter appends literal text and printf-formatted fields.
 * TParser runs the same calls against a text, matching each literal and reading each field, and
 * after the first failed piece it refuses everything. FormatReportLine runs a layout with a
 * printer. ParseReportLine runs it with a parser, then prints the values it read and compares the
 * result with the text to decide whether the line is exact. The field constants pair each
 * conversion with the range that parsing accepts.
 */
#include "report/ReportFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace {

// The fields of a line: each prints its value with one printf conversion and reads back the
// values it can hold.
template <class T>
struct TIntegerField {
  const char* Conversion;
  // Min and Max bind only the parser; printing uses the conversion alone.
  T Min = std::numeric_limits<T>::min();
  T Max = std::numeric_limits<T>::max();
};

struct TRealField {
  const char* Conversion;
  // glibc prints a NaN with its sign bit ("-nan" for 0/0); such a field prints "nan" for every NaN.
  bool UnsignedNaN = false;
};

// Text of a fixed number of characters, printed by a conversion with that precision.
struct TTextField {
  const char* Conversion;
  size_t Length;
};

// Min 0 makes the parser refuse a negative count.
constexpr TIntegerField<TCount> kCount{kCountConversion, 0};
constexpr TIntegerField<int32_t> kCodeNumber{"%d"};  // code and data lengths, iterations
constexpr TRealField kHundredths{"%.2f"};            // code rate, Eb/N0, Es/N0
// kRate and kSpeed fold NaN to "nan"; kHundredths prints whatever sign glibc gives.
constexpr TRealField kRate{"%.2e", true};
constexpr TRealField kSpeed{"%6.2f", true};
constexpr TIntegerField<long> kSeconds{"%ld"};
// "%03ld" pads to three digits, so 7 ms prints as ".007"; the parser accepts 0 to 999 only.
constexpr TIntegerField<long> kElapsedMilliseconds{"%03ld", 0, 999};
// Precision 19 prints at most 19 characters of Calendar; the parser takes exactly 19.
constexpr TTextField kCalendar{"%.19s", 19};
constexpr TIntegerField<unsigned short> kCalendarMilliseconds{"%03hu"};

// Prints a layout.
class TPrinter {
 public:
  void Text(std::string_view text) { Out += text; }
  void Choice(bool first, std::string_view ifFirst, std::string_view otherwise) {
    Out += first ? ifFirst : otherwise;
  }
  template <class T>
  void Field(const TIntegerField<T>& field, T value) {
    Append(field.Conversion, value);
  }
  void Field(const TRealField& field, double value) {
    // fabs clears a NaN's sign bit, so printf shows "nan" rather than "-nan".
    Append(field.Conversion, field.UnsignedNaN && std::isnan(value) ? std::fabs(value) : value);
  }
  void Field(const TTextField& field, const std::string& value) {
    Append(field.Conversion, value.c_str());
  }

  std::string Out;

 private:
  template <class T>
  void Append(const char* conversion, T value) {
    // The snprintf with a null buffer and size 0 only measures. The second call writes the text
    // plus its terminating NUL, which pop_back removes. For "%.2f" of 3.14159 the measure is 4,
    // Out grows by 5, and "3.14" is kept.
    const auto size = static_cast<size_t>(std::snprintf(nullptr, 0, conversion, value));
    const size_t at = Out.size();
    Out.resize(at + size + 1);
    std::snprintf(Out.data() + at, size + 1, conversion, value);
    Out.pop_back();
  }
};

// Reads a text along a layout; once a piece does not match, the text is refused.
class TParser {
 public:
  explicit TParser(std::string_view text) : Rest(text) {}

  void Text(std::string_view text) {
    if (!Rest.starts_with(text)) return Refuse();
    Rest.remove_prefix(text.size());
  }
  // `ifFirst` is tried first, so it may begin with `otherwise`.
  void Choice(bool& first, std::string_view ifFirst, std::string_view otherwise) {
    first = Rest.starts_with(ifFirst);
    Text(first ? ifFirst : otherwise);
  }
  template <class T>
  void Field(const TIntegerField<T>& field, T& value) {
    // A number that is unreadable or outside Min..Max refuses the line; "-5" in a count field
    // reads but fails Min 0.
    if (!Number(value) || value < field.Min || value > field.Max) Refuse();
  }
  void Field(const TRealField&, double& value) {
    if (!Number(value)) Refuse();
  }
  void Field(const TTextField& field, std::string& value) {
    // Text fields take a fixed count of characters, whatever they are.
    if (Rest.size() < field.Length) return Refuse();
    value = Rest.substr(0, field.Length);
    Rest.remove_prefix(field.Length);
  }

  // Whether the whole text followed the layout.
  bool Followed() const { return Matched && Rest.empty(); }

 private:
  template <class T>
  bool Number(T& value) {
    // find_first_not_of gives npos on an all-space rest, and min clamps it to the rest's size.
    // Skipping spaces lets "%6.2f" padding in speed lines be read.
    Rest.remove_prefix(std::min(Rest.find_first_not_of(' '), Rest.size()));
    // from_chars reads no leading spaces and no '+', so both make the field fail.
    const auto [end, error] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), value);
    if (error != std::errc{}) return false;
    Rest.remove_prefix(static_cast<size_t>(end - Rest.data()));
    return true;
  }
  void Refuse() {
    Matched = false;
    // An empty Rest makes every later piece fail as well, so the layout runs to its end without
    // reading further.
    Rest = {};
  }

  std::string_view Rest;
  bool Matched = true;
};

// The layouts, one per kind of line.

template <class Format>
void Mark(Format& f, bool& progress) {
  // "  --" is tried first because it begins with "  ", the plain form.
  f.Choice(progress, "  --", "  ");
}

template <class Format>
void Layout(Format& f, THeader& v) {
  f.Text("DVB-S2 Low-");
  // The spelling in the banner sets Console on reading.
  f.Choice(v.Console, "Density", "density");
  f.Text(
      " Parity-Check Codes Simulator\n"
      "Channel parameters:\n"
      "  Channel with AWGN and BPSK\n"
      "LDPC parameters:\n"
      "  Code length ");
  f.Field(kCodeNumber, v.CodeLength);
  f.Text(", data length ");
  f.Field(kCodeNumber, v.DataLength);
  f.Text(", code rate ");
  f.Field(kHundredths, v.CodeRate);
  f.Text("\n  Sum-product decoding with ");
  f.Field(kCodeNumber, v.Iterations);
  // The space before the line end and the empty line after it are part of the layout and must
  // match exactly.
  f.Text(" iteration \n\n");
}

template <class Format>
void Layout(Format& f, TStartTimeLine& v) {
  f.Text("Start time: ");
  f.Field(kCalendar, v.Calendar);
  f.Text(".");
  f.Field(kCalendarMilliseconds, v.Milliseconds);
  f.Text("\n");
}

template <class Format>
void Layout(Format& f, TPointLine& v) {
  f.Text("EbN0=");
  f.Field(kHundredths, v.EbN0);
  f.Text(" (EsN0=");
  f.Field(kHundredths, v.EsN0);
  f.Text(")\n");
}

template <class Format>
void Layout(Format& f, TCountsLine& v) {
  Mark(f, v.Progress);
  f.Text("Blocks = ");
  f.Field(kCount, v.Blocks);
  f.Text(" Bits = ");
  f.Field(kCount, v.Bits);
  f.Text(" ChErr = ");
  f.Field(kCount, v.ChErr);
  f.Text(", LDPCErr = ");
  f.Field(kCount, v.LDPCErr);
  f.Text(", LDPCBLErr = ");
  f.Field(kCount, v.LDPCBLErr);
  f.Text("\n");
}

template <class Format>
void Layout(Format& f, TRatesLine& v) {
  Mark(f, v.Progress);
  f.Text("ChBER = ");
  f.Field(kRate, v.ChBER);
  f.Text(" LDPCBER = ");
  f.Field(kRate, v.LDPCBER);
  f.Text(" LDPCFER = ");
  f.Field(kRate, v.LDPCFER);
  f.Text("\n");
}

template <class Format>
void Layout(Format& f, TTimeLine& v) {
  Mark(f, v.Progress);
  f.Text("Modeling time: ");
  f.Field(kSeconds, v.Seconds);
  f.Text(".");
  f.Field(kElapsedMilliseconds, v.Milliseconds);
  f.Text(" s\n");
}

template <class Format>
void Layout(Format& f, TSpeedLine& v) {
  Mark(f, v.Progress);
  f.Text("Decoding speed: ");
  f.Field(kSpeed, v.Kbps);
  f.Text(" kbps\n");
}

}  // namespace

template <ReportLine Line>
std::string FormatReportLine(const Line& line) {
  TPrinter printer;
  // Layouts take values by non-const reference because the parser writes into them, so the printer
  // works on a copy.
  Line values = line;
  Layout(printer, values);
  return printer.Out;
}

template <ReportLine Line>
std::optional<TParsedLine<Line>> ParseReportLine(std::string_view text) {
  TParser parser(text);
  Line values;
  Layout(parser, values);
  if (!parser.Followed()) return std::nullopt;
  // A line can follow the layout without being exact: "EbN0=1.5" reads as 1.5 but prints back as
  // "1.50", so Exact is false.
  return TParsedLine<Line>{values, FormatReportLine(values) == text};
}

// The templates are defined only here, so each line kind is instantiated for callers.
template std::string FormatReportLine(const THeader&);
template std::string FormatReportLine(const TStartTimeLine&);
template std::string FormatReportLine(const TPointLine&);
template std::string FormatReportLine(const TCountsLine&);
template std::string FormatReportLine(const TRatesLine&);
template std::string FormatReportLine(const TTimeLine&);
template std::string FormatReportLine(const TSpeedLine&);

template std::optional<TParsedLine<THeader>> ParseReportLine<THeader>(std::string_view);
template std::optional<TParsedLine<TStartTimeLine>> ParseReportLine<TStartTimeLine>(
    std::string_view);
template std::optional<TParsedLine<TPointLine>> ParseReportLine<TPointLine>(std::string_view);
template std::optional<TParsedLine<TCountsLine>> ParseReportLine<TCountsLine>(std::string_view);
template std::optional<TParsedLine<TRatesLine>> ParseReportLine<TRatesLine>(std::string_view);
template std::optional<TParsedLine<TTimeLine>> ParseReportLine<TTimeLine>(std::string_view);
template std::optional<TParsedLine<TSpeedLine>> ParseReportLine<TSpeedLine>(std::string_view);
