#include "run/CheckResume.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cinttypes>
#include <concepts>
#include <cstdio>
#include <vector>

#include "code/DvbS2Codes.h"
#include "engine/BlocksOfVolume.h"
#include "report/ReportFormat.h"
#include "report/TReportWriter.h"
#include "run/TSweep.h"

namespace {

// The shortest text that reads back as the float; with its bits where two floats print alike
// (0 and -0, NaNs).
std::string Value(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string Value(std::integral auto value) {
  return std::to_string(value);
}

// The DVB-S2 code of that length and data length, which identify it, and the two numbers:
// "normal 3/4 (64800, 48600)"; the numbers alone for no code.
std::string CodeNamed(int32_t codeLength, int32_t dataLength) {
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, "(%" PRId32 ", %" PRId32 ")", codeLength, dataLength);
  for (const TDvbS2Code& c : kDvbS2Codes)
    if (c.CodeLength == codeLength && c.DataLength == dataLength)
      return c.Name().append(" ").append(numbers);
  return numbers;
}

// The first parameter of param.dat whose value differs from the record's, or "".
std::string ParameterDiffering(const TParameters& now, const TParameters& then) {
  const auto differs = [](const char* name, const std::string& is, const std::string& was) {
    return std::string(name) + " is " + is + ", was " + was;
  };
  const std::pair<const char*, const float TParameters::*> floats[] = {
      {"EbN0_low", &TParameters::EbN0_low},
      {"EbN0_high", &TParameters::EbN0_high},
      {"EbN0_step", &TParameters::EbN0_step}};
  for (const auto& [name, field] : floats)
    if (std::bit_cast<uint32_t>(now.*field) != std::bit_cast<uint32_t>(then.*field)) {
      // Values that print alike differ in their bits.
      const bool alike = Value(now.*field) == Value(then.*field);
      const auto bits = [alike](float v) {
        char text[16];
        std::snprintf(text, sizeof text, " (0x%08" PRIx32 ")", std::bit_cast<uint32_t>(v));
        return alike ? std::string(text) : std::string();
      };
      return differs(name, Value(now.*field) + bits(now.*field),
                     Value(then.*field) + bits(then.*field));
    }
  if (now.volume != then.volume) return differs("volume", Value(now.volume), Value(then.volume));
  const std::pair<const char*, const int32_t TParameters::*> integers[] = {
      {"maxBlockErr", &TParameters::maxBlockErr},
      {"kst", &TParameters::kst},
      {"showStep", &TParameters::showStep},
      {"iter", &TParameters::iter}};
  for (const auto& [name, field] : integers)
    if (now.*field != then.*field) return differs(name, Value(now.*field), Value(then.*field));
  return "";
}

// Whether `n` can be the counts of a report of this run at a point: counts that the blocks
// allow, within the volume; a progress report every showStep blocks before the point has
// stopped; a final report when it stops (maxBlockErr block errors, or the block limit).
bool Reachable(const TPointCounters& n, bool progress, const TParameters& params,
               const TCodeShape& code, int64_t limit) {
  if (n.Blocks < 0 || n.Bits < 0 || n.ChErr < 0 || n.LDPCErr < 0 || n.LDPCBLErr < 0) return false;
  if (params.maxBlockErr <= 0 || limit == 0)
    return !progress && n.Blocks == 0 && n.Bits == 0 && n.ChErr == 0 && n.LDPCErr == 0 &&
           n.LDPCBLErr == 0;
  // limit * CodeLength fits in 64 bits (BlocksOfVolume).
  if (n.Blocks > limit || n.Bits != n.Blocks * code.DataLength ||
      n.ChErr > n.Blocks * code.CodeLength || n.LDPCErr > n.Bits || n.LDPCBLErr > n.Blocks ||
      n.LDPCBLErr > n.LDPCErr || n.LDPCBLErr > params.maxBlockErr)
    return false;
  const bool stopped = n.LDPCBLErr >= params.maxBlockErr || n.Blocks == limit;
  if (!progress) return stopped;
  // A progress report at the stopping block comes before its final report.
  const int64_t step = params.showStep < 0 ? -static_cast<int64_t>(params.showStep)
                                           : static_cast<int64_t>(params.showStep);
  return step != 0 && n.Blocks > 0 && n.Blocks % step == 0;
}

// Whether the record's position can be reached by this run: its point in the sweep, its last
// report's counts, the blocks of the points before it.
std::string PositionError(const TResumeRecord& r, const TParameters& params, const TCodeShape& code,
                          bool& finished) {
  const int64_t limit = BlocksOfVolume(params.volume, code.DataLength, code.CodeLength);
  TSweep sweep(params, code.CodeRate);
  int64_t points = 0;
  for (; points < r.Point && !sweep.Done(); ++points) sweep.Advance();
  const bool past = points < r.Point || (sweep.Done() && r.Last == TLastReport::Progress);
  finished = sweep.Done();
  const bool zero = r.Counts.Blocks == 0 && r.Counts.Bits == 0 && r.Counts.ChErr == 0 &&
                    r.Counts.LDPCErr == 0 && r.Counts.LDPCBLErr == 0;
  bool reachable = false;
  switch (r.Last) {
    case TLastReport::None:
      reachable = r.Point == 0 && r.BlocksBefore == 0 && zero;
      break;
    case TLastReport::Progress:
      reachable = r.Point >= 0 && Reachable(r.Counts, true, params, code, limit);
      break;
    case TLastReport::Final:
      reachable = r.Point >= 1 && Reachable(r.Counts, false, params, code, limit) &&
                  r.BlocksBefore >= r.Counts.Blocks;
      break;
  }
  // Every point before runs at most `limit` blocks.
  if (reachable && r.Point >= 0 && r.BlocksBefore >= 0 && limit > 0)
    reachable = r.BlocksBefore / limit <= r.Point &&
                (r.BlocksBefore / limit < r.Point || r.BlocksBefore % limit == 0);
  else if (reachable)
    reachable = r.BlocksBefore == 0;
  if (past) return "its resume record names a point past the last of this param.dat's sweep";
  if (!reachable) return "its resume record holds counts that this param.dat's run cannot reach";
  return "";
}

// The text that the kept bytes must end with: the header and start time (whose time is read
// from the file), or the last report's counts and rates (its time and speed lines checked for
// their layout).
std::string TailError(const TResumeRecord& r, const TCodeShape& code, const TResultBytes& file) {
  const std::string header = FormatReportLine(
      THeader{false, code.CodeLength, code.DataLength, code.CodeRate, code.Iterations});
  constexpr int64_t kTail = 4096;  // more than the longest report or header
  const int64_t from = std::max<int64_t>(0, r.Length - kTail);
  std::string tail(static_cast<size_t>(r.Length - from), '\0');
  if (!file.Read(from, tail.data(), tail.size())) return "it cannot be read";
  // The whole lines of the tail, last first.
  std::vector<std::string_view> lines;
  std::string_view rest = tail;
  if (!rest.ends_with('\n')) return "its kept bytes do not end with a whole line";
  while (!rest.empty() && lines.size() < 5) {
    const size_t previous =
        rest.size() >= 2 ? rest.find_last_of('\n', rest.size() - 2) : std::string_view::npos;
    const size_t begin = previous == std::string_view::npos ? 0 : previous + 1;
    if (begin == 0 && from > 0) break;  // a line longer than the tail
    lines.push_back(rest.substr(begin));
    rest = rest.substr(0, begin);
  }
  const std::string mismatch = "its last kept report is not the one its resume record describes";
  if (r.Last == TLastReport::None) {
    if (from != 0 || lines.empty()) return mismatch;
    const auto start = ParseReportLine<TStartTimeLine>(lines[0]);
    const std::string_view before = std::string_view(tail).substr(0, tail.size() - lines[0].size());
    return start && start->Exact && before == header ? "" : mismatch;
  }
  if (lines.size() < 5) return mismatch;
  const bool progress = r.Last == TLastReport::Progress;
  TPointCounters n = r.Counts;
  n.ChBits = n.Blocks * code.CodeLength;
  const auto time = ParseReportLine<TTimeLine>(lines[2]);
  const auto speed = ParseReportLine<TSpeedLine>(lines[1]);
  const bool same = lines[4] == FormatReportLine(TCountsLine{progress, n.Blocks, n.Bits, n.ChErr,
                                                             n.LDPCErr, n.LDPCBLErr}) &&
                    lines[3] == FormatReportLine(TReportWriter::RatesOf(progress, n)) && time &&
                    time->Exact && time->Values.Progress == progress && speed && speed->Exact &&
                    speed->Values.Progress == progress && lines[0] == kReportEnd;
  return same ? "" : mismatch;
}

}  // namespace

std::variant<TResumeStart, std::string> CheckResume(std::string_view recordText,
                                                    const TParameters& params,
                                                    const TCodeShape& code,
                                                    const TResultBytes& file) {
  const auto parsed = ParseResumeRecord(recordText);
  if (const auto* error = std::get_if<std::string>(&parsed))
    return "its resume record is damaged: " + *error;
  TResumeStart start;
  start.Record = std::get<TResumeRecord>(parsed);
  const TResumeRecord& r = start.Record;
  if (const std::string differing = ParameterDiffering(params, r.Params); !differing.empty())
    return "param.dat is not the cut run's: " + differing;
  if (r.CodeLength != code.CodeLength || r.DataLength != code.DataLength)
    return "param.dat is not the cut run's: code is " +
           CodeNamed(code.CodeLength, code.DataLength) + ", was " +
           CodeNamed(r.CodeLength, r.DataLength);
  if (r.Iterations != code.Iterations)
    return "the cut run decoded another code (" + Value(r.CodeLength) + ", " + Value(r.DataLength) +
           ", " + Value(r.Iterations) + " iterations)";
  if (const std::string error = PositionError(r, params, code, start.Finished); !error.empty())
    return error;
  start.Finished = start.Finished && r.Last != TLastReport::Progress;
  if (r.Length < 0 || file.Size < r.Length)
    return "it holds " + Value(file.Size) + " bytes, fewer than the " + Value(r.Length) +
           " of its last recorded report";
  std::vector<char> buffer(size_t{1} << 16);
  for (int64_t at = 0; at < r.Length;) {
    const size_t piece =
        static_cast<size_t>(std::min<int64_t>(r.Length - at, static_cast<int64_t>(buffer.size())));
    if (!file.Read(at, buffer.data(), piece)) return "it cannot be read";
    start.Kept.Update(std::string_view(buffer.data(), piece));
    at += static_cast<int64_t>(piece);
  }
  if (start.Kept.Digest() != r.Hash)
    return "its first " + Value(r.Length) +
           " bytes differ from those its resume record was written for";
  if (const std::string error = TailError(r, code, file); !error.empty()) return error;
  start.Dropped = file.Size - r.Length;
  return start;
}
