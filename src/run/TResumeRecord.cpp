/*
 * Writes a resume record as text and reads it back through one field sequence, Layout, which
 * drives either a printer that appends each field or a parser that consumes the same fields and
 * keeps only the first error. Parsing then prints the values it read and compares the result byte
 * for byte with the input, so only the printer's own text is accepted. The record is 20 lines.
 */
#include "run/TResumeRecord.h"

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <system_error>

namespace {

// Prints the record, one field after the other.
class TPrinter {
 public:
  void Line(const char* name) {
    Out += name;
    Out += ' ';
  }
  void Integer(int64_t value) { Out += std::to_string(value); }
  void Float(float value) {
    char text[16];
    // Prints the float's IEEE bits as 0x and eight lowercase hex digits, for example 1.0f as
    // 0x3f800000, so the value reads back bit for bit. The 16-char buffer holds the 11 chars
    // written, terminator included.
    std::snprintf(text, sizeof text, "0x%08" PRIx32, std::bit_cast<uint32_t>(value));
    Out += text;
  }
  void Word(const char* word) { Out += word; }
  void Hex(const TSha256::TDigest& digest) { Out += TSha256::Hex(digest); }
  void Space() { Out += ' '; }
  void End() { Out += '\n'; }

  std::string Out;
};

// Reads the fields back; at the first that does not follow, says which line and why.
class TParser {
 public:
  explicit TParser(std::string_view text) : Rest(text) {}

  // Counts the line before checking it, so an error names the line being read. No test of Error is
  // needed here: after a refusal Rest is empty and Refuse keeps the first message.
  void Line(const char* name) {
    ++Number;
    const std::string start = std::string(name) + ' ';
    if (!Rest.starts_with(start)) return Refuse("is not \"" + start + "…\"");
    Rest.remove_prefix(start.size());
  }
  template <class T>
  void Integer(T& value) {
    if (!Error.empty()) return;
    // Accepts a leading minus for a signed T but no plus. Leading zeros pass here and are refused
    // only by the reprint comparison in ParseResumeRecord.
    const auto [end, error] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), value);
    if (error == std::errc::result_out_of_range)
      return Refuse(sizeof(T) == 8 ? "holds a number past 2^63 - 1"
                                   : "holds a number past 2^31 - 1");
    if (error != std::errc{}) return Refuse("lacks its number");
    Rest.remove_prefix(static_cast<size_t>(end - Rest.data()));
  }
  void Float(float& value) {
    uint32_t bits = 0;
    if (!Rest.starts_with("0x")) return Refuse("lacks its bit pattern");
    Rest.remove_prefix(2);
    // Any number of hex digits is read here, and more than 32 bits fails as out of range. The
    // eight-digit lowercase form is enforced only by the reprint comparison.
    const auto [end, error] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), bits, 16);
    if (error != std::errc{}) return Refuse("lacks its bit pattern");
    Rest.remove_prefix(static_cast<size_t>(end - Rest.data()));
    value = std::bit_cast<float>(bits);
  }
  // One of `words`, whose index is stored.
  template <size_t Count>
  void Word(const char* const (&words)[Count], size_t& index) {
    if (!Error.empty()) return;
    // A word matches only when it ends the line or the text, so a word that merely starts the rest
    // is not taken. On no match, index is left at Count; that value is never used, because the
    // error ends the parse.
    for (index = 0; index < Count; ++index)
      if (Rest.starts_with(words[index]) && (Rest.size() == std::string_view(words[index]).size() ||
                                             Rest[std::string_view(words[index]).size()] == '\n')) {
        Rest.remove_prefix(std::string_view(words[index]).size());
        return;
      }
    Refuse("names no kind of report");
  }
  void Hex(TSha256::TDigest& digest) {
    if (!Error.empty()) return;
    for (uint8_t& byte : digest) {
      // Each byte takes exactly two digits. A ptr short of Rest.data() + 2 means the second char
      // is not a hex digit.
      if (Rest.size() < 2 ||
          std::from_chars(Rest.data(), Rest.data() + 2, byte, 16).ptr != Rest.data() + 2)
        return Refuse("lacks its 64 hexadecimal digits");
      Rest.remove_prefix(2);
    }
  }
  void Space() {
    if (!Rest.starts_with(' ')) return Refuse("lacks a value");
    Rest.remove_prefix(1);
  }
  void End() {
    if (!Rest.starts_with('\n')) return Refuse("has text after its value, or no line end");
    Rest.remove_prefix(1);
  }

  // Whether the whole text followed the layout; otherwise the reason.
  std::string Outcome() const {
    if (!Error.empty()) return Error;
    if (!Rest.empty()) return "line " + std::to_string(Number + 1) + " is past the record's end";
    return "";
  }

 private:
  void Refuse(const std::string& why) {
    if (Error.empty()) Error = "line " + std::to_string(Number) + " " + why;
    // Emptying Rest makes every later field fail at once without overwriting the first message.
    Rest = {};
  }

  std::string_view Rest;
  int Number = 0;
  std::string Error;
};

// Indexed by TLastReport's value, so the order must follow None, Progress, Final; the casts in
// FormatResumeRecord and ParseResumeRecord rely on it.
constexpr const char* kLastReports[] = {"none", "progress", "final"};

// The layout, written once for both directions.
template <class Format>
void Layout(Format& f, TResumeRecord& r, int32_t& version, size_t& last) {
  const auto integer = [&f](const char* name, auto& value) {
    f.Line(name);
    f.Integer(value);
    f.End();
  };
  const auto real = [&f](const char* name, float& value) {
    f.Line(name);
    f.Float(value);
    f.End();
  };
  integer("ldpcsim-resume-record", version);
  real("EbN0_low", r.Params.EbN0_low);
  real("EbN0_high", r.Params.EbN0_high);
  real("EbN0_step", r.Params.EbN0_step);
  integer("volume", r.Params.volume);
  integer("maxBlockErr", r.Params.maxBlockErr);
  integer("kst", r.Params.kst);
  integer("showStep", r.Params.showStep);
  integer("iter", r.Params.iter);
  f.Line("code");
  f.Integer(r.CodeLength);
  f.Space();
  f.Integer(r.DataLength);
  f.Space();
  f.Integer(r.Iterations);
  f.End();
  integer("point", r.Point);
  f.Line("report");
  // The printer writes the word at index last; the parser finds which word stands there and stores
  // its index into last.
  if constexpr (std::is_same_v<Format, TPrinter>)
    f.Word(kLastReports[last]);
  else
    f.Word(kLastReports, last);
  f.End();
  integer("blocks", r.Counts.Blocks);
  integer("bits", r.Counts.Bits);
  integer("ChErr", r.Counts.ChErr);
  integer("LDPCErr", r.Counts.LDPCErr);
  integer("LDPCBLErr", r.Counts.LDPCBLErr);
  integer("blocksBefore", r.BlocksBefore);
  integer("length", r.Length);
  f.Line("sha256");
  f.Hex(r.Hash);
  f.End();
}

}  // namespace

std::string FormatResumeRecord(const TResumeRecord& record) {
  TPrinter printer;
  // Layout takes non-const references so that the parser can fill them; the printer gets a copy
  // and only reads it.
  TResumeRecord values = record;
  int32_t version = TResumeRecord::kVersion;
  size_t last = static_cast<size_t>(record.Last);
  Layout(printer, values, version, last);
  return printer.Out;
}

std::variant<TResumeRecord, std::string> ParseResumeRecord(std::string_view text) {
  TParser parser(text);
  TResumeRecord record;
  int32_t version = 0;
  size_t last = 0;
  Layout(parser, record, version, last);
  const std::string outcome = parser.Outcome();
  // A record of another version is named as such, whatever its lines after the first.
  if (version != TResumeRecord::kVersion && !outcome.starts_with("line 1 "))
    return "line 1 names version " + std::to_string(version) + ", not " +
           std::to_string(TResumeRecord::kVersion);
  if (!outcome.empty()) return outcome;
  record.Last = static_cast<TLastReport>(last);
  // The record does not carry ChBits. It is left zero, as the recorder writes it, and the resuming
  // run recomputes it as Blocks * CodeLength.
  record.Counts.ChBits = 0;
  // Only the program's own text: no other spacing, sign or leading zero.
  const std::string canonical = FormatResumeRecord(record);
  // Reprinting the values read rejects any text that parsed but differs, such as volume 0500000 or
  // an uppercase hex pattern.
  if (canonical != text) {
    size_t line = 1;
    for (size_t i = 0; i < text.size() && i < canonical.size() && text[i] == canonical[i]; ++i)
      line += text[i] == '\n';
    return "line " + std::to_string(line) + " is not written as the program writes it";
  }
  return record;
}
