#include "run/TCheckpoint.h"

#include <vector>

#include "engine/BlocksOfVolume.h"
#include "report/ReportFormat.h"
#include "report/TReportWriter.h"
#include "run/TSweep.h"

namespace {

// The whole lines of the text (each with its line end) and where each starts; a last line
// without a line end is cut and left out.
struct TLines {
  explicit TLines(std::string_view text) {
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\n', start);
      if (end == std::string_view::npos) break;
      Lines.push_back(text.substr(start, end + 1 - start));
      Starts.push_back(static_cast<int64_t>(start));
      start = end + 1;
    }
  }
  size_t Count() const { return Lines.size(); }
  int64_t End(size_t line) const { return Starts[line] + static_cast<int64_t>(Lines[line].size()); }

  std::vector<std::string_view> Lines;
  std::vector<int64_t> Starts;
};

// Whether `text` is a line of this kind as the program writes it, in a progress report or not.
template <class Line>
bool IsWritten(std::string_view text, bool progress) {
  const auto line = ParseReportLine<Line>(text);
  return line && line->Exact && line->Values.Progress == progress;
}

// Whether a report with counters `n` can follow one with `before` in the same point of a run
// with these parameters: counts only grow, by no more than the blocks added allow; a progress
// report comes every showStep blocks and never after the point has stopped; the final report
// comes when the point stops (maxBlockErr block errors, or the block limit), with the counts of
// a progress report written at that block.
bool FollowsRules(const TPointCounters& before, const TPointCounters& n, bool progress,
                  const TParameters& params, int64_t limit, int32_t dataLength) {
  if (params.maxBlockErr <= 0)
    return !progress && n.Blocks == 0 && n.ChErr == 0 && n.LDPCErr == 0 && n.LDPCBLErr == 0;
  const int64_t added = n.Blocks - before.Blocks;
  const bool counts = n.Bits == n.Blocks * dataLength && n.ChErr >= before.ChErr &&
                      n.ChErr <= n.ChBits && n.LDPCErr >= before.LDPCErr && n.LDPCErr <= n.Bits &&
                      n.LDPCBLErr >= before.LDPCBLErr && n.LDPCBLErr - before.LDPCBLErr <= added &&
                      n.LDPCBLErr <= n.LDPCErr && n.LDPCBLErr <= params.maxBlockErr && added >= 0;
  if (!counts) return false;
  const bool stoppedBefore = before.LDPCBLErr >= params.maxBlockErr || before.Blocks == limit;
  if (progress)
    return params.showStep != 0 && added > 0 && n.Blocks % params.showStep == 0 && !stoppedBefore;
  const bool stops = n.LDPCBLErr >= params.maxBlockErr || n.Blocks == limit;
  return stops &&
         (!stoppedBefore || (added == 0 && n.ChErr == before.ChErr && n.LDPCErr == before.LDPCErr));
}

std::string At(size_t line, const std::string& what) {
  return "line " + std::to_string(line + 1) + " " + what;
}

}  // namespace

std::variant<TCheckpoint, std::string> ReadCheckpoint(std::string_view text,
                                                      const TParameters& params,
                                                      const TCodeShape& code) {
  const TLines lines(text);
  TCheckpoint checkpoint;
  // The header: six lines and an empty one, written at once.
  const std::string header = FormatReportLine(
      THeader{false, code.CodeLength, code.DataLength, code.CodeRate, code.Iterations});
  const TLines headerLines(header);
  for (size_t i = 0; i < headerLines.Count(); ++i) {
    if (i == lines.Count()) return checkpoint;  // cut inside the header: start anew
    if (lines.Lines[i] != headerLines.Lines[i])
      return At(i, "differs from this param.dat's header (code or iteration count)");
  }
  checkpoint.HasHeader = true;
  size_t next = headerLines.Count();
  checkpoint.KeepBytes = next == 0 ? 0 : lines.End(next - 1);
  if (next == lines.Count()) return checkpoint;
  const auto startTime = ParseReportLine<TStartTimeLine>(lines.Lines[next]);
  if (!startTime || !startTime->Exact) return At(next, "is not the start time");
  checkpoint.HasStartTime = true;
  checkpoint.KeepBytes = lines.End(next++);

  const int64_t limit = BlocksOfVolume(params.volume, code.DataLength, code.CodeLength);
  TSweep sweep(params, code.CodeRate);
  for (int32_t point = 0; next < lines.Count(); ++point) {
    if (sweep.Done()) return At(next, "is past the last point of this param.dat's sweep");
    const std::string pointLine = FormatReportLine(TPointLine{sweep.EbN0(), sweep.EsN0()});
    if (lines.Lines[next] != pointLine)
      return At(next, "is not this param.dat's next point line, " +
                          pointLine.substr(0, pointLine.size() - 1));
    checkpoint.Point = point;
    checkpoint.PointStarted = true;
    checkpoint.Counters = TPointCounters{};
    checkpoint.KeepBytes = lines.End(next++);
    bool pointEnded = false;
    while (!pointEnded && next + 5 <= lines.Count()) {
      const auto counts = ParseReportLine<TCountsLine>(lines.Lines[next]);
      if (!counts) return At(next, "is not the counts line of a report");
      const TCountsLine& c = counts->Values;
      const bool progress = c.Progress;
      if (c.Blocks > limit)
        return At(next, "holds more blocks than this param.dat's volume allows");
      const TPointCounters n{.Blocks = c.Blocks,
                             .Bits = c.Bits,
                             .ChBits = c.Blocks * code.CodeLength,
                             .ChErr = c.ChErr,
                             .LDPCErr = c.LDPCErr,
                             .LDPCBLErr = c.LDPCBLErr};
      if (!counts->Exact ||
          lines.Lines[next + 1] != FormatReportLine(TReportWriter::RatesOf(progress, n)) ||
          !IsWritten<TTimeLine>(lines.Lines[next + 2], progress) ||
          !IsWritten<TSpeedLine>(lines.Lines[next + 3], progress) ||
          lines.Lines[next + 4] != kReportEnd)
        return At(next, "starts a damaged report");
      if (!FollowsRules(checkpoint.Counters, n, progress, params, limit, code.DataLength))
        return At(next, "holds counts that this param.dat's run cannot reach");
      if (point == 0 && checkpoint.FirstReportBlocks == 0 && n.Blocks > 0) {
        checkpoint.FirstReportBlocks = n.Blocks;
        checkpoint.FirstReportChErr = n.ChErr;
      }
      checkpoint.Counters = n;
      checkpoint.KeepBytes = lines.End(next + 4);
      next += 5;
      if (!progress) {
        pointEnded = true;
        checkpoint.BlocksBefore += n.Blocks;
        checkpoint.Counters = TPointCounters{};
        checkpoint.PointStarted = false;
        checkpoint.Point = point + 1;
        sweep.Advance();
      }
    }
    if (!pointEnded) break;  // a cut report, or none yet: go on within this point
  }
  checkpoint.Finished = !checkpoint.PointStarted && sweep.Done();
  return checkpoint;
}
