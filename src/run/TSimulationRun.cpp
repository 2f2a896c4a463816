#include "run/TSimulationRun.h"

#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "channel/CChannelAWGN_BPSK.h"
#include "code/TLDPCBlockDecoder.h"
#include "engine/BlocksOfVolume.h"
#include "engine/FailureReason.h"
#include "engine/TBlockLoop.h"
#include "report/SmallFile.h"
#include "report/TProgressLine.h"
#include "report/TReportWriter.h"
#include "report/TResultFile.h"
#include "run/CheckResume.h"
#include "run/TResumeRecorder.h"
#include "run/TSweep.h"

namespace {

// Where the sweep starts: its first point, or where a resumed run goes on.
struct TSweepStart {
  int32_t Point = 0;
  bool PointLineWritten = false;  // the result file holds the point line already
  TPointCounters Counters;
  int64_t BlocksBefore = 0;  // blocks of the points before
};

// Each point reseeds the noise from kst; the information bits run on from point to point. The
// resume record follows every report.
void Sweep(const TParameters& params, TBlockLoop& loop, CChannel& channel, TReportWriter& reports,
           TProgressLine& progress, TResumeRecorder& recorder, const TLDPCBlockDecoder& code,
           float codeRate, const TClock& clock, TClockReading& reference,
           const TSweepStart& start) {
  const int64_t blockLimit =
      BlocksOfVolume(params.volume, code.GetDataLength(), code.GetCodeLength());
  TSweep sweep(params, codeRate);
  for (int32_t point = 0; point < start.Point && !sweep.Done(); ++point) sweep.Advance();
  int64_t blocksBefore = start.BlocksBefore;
  int32_t point = start.Point;
  for (bool resumed = true; !sweep.Done(); sweep.Advance(), resumed = false, ++point) {
    channel.SetEsN0(sweep.EsN0());
    channel.Init();
    reports.WritePointLine(sweep.EbN0(), sweep.EsN0(), !(resumed && start.PointLineWritten));
    const TPointCounters first = resumed ? start.Counters : TPointCounters{};
    progress.StartPoint(sweep.EbN0(), blockLimit, params.maxBlockErr, code.GetDataLength(), first);
    // A showStep of 0 writes no progress report. The speed counts the blocks made since the
    // point started or was resumed.
    const auto committed = [&](const TPointCounters& counters) {
      if (params.showStep != 0 && counters.Blocks % params.showStep == 0) {
        progress.Erase();
        reports.WriteReport(true, counters, reference, first.Bits);
        recorder.Save(point, TLastReport::Progress, counters, blocksBefore);
      }
      progress.Update(counters);
    };
    const TPointCounters counters = loop.RunPoint(committed, first);
    progress.Erase();
    reports.WriteReport(false, counters, reference, first.Bits);
    blocksBefore += counters.Blocks;
    recorder.Save(point + 1, TLastReport::Final, counters, blocksBefore);
    reference = clock.ReadMonotonic();
  }
}

// Checks the interrupted run's result file and resume record against param.dat and keeps the
// part to go on from. Returns where to start, or nothing when the run is not to go on (after one
// line saying why).
std::optional<TSweepStart> Resume(TResultFile& file, const TParameters& params,
                                  const TCodeShape& code, TRunOutcome& outcome,
                                  const TRunOptions& options) {
  const char* program = options.ProgramName;
  const char* path = options.ResultPath;
  const std::string recordPath = TResumeRecorder::PathFor(path);
  const auto refuse = [&](const std::string& reason) {
    std::fprintf(stderr, "%s: cannot resume: %s: %s\n", program, path, reason.c_str());
    outcome.ExitStatus = 1;
    return std::nullopt;
  };
  // A record is a few hundred bytes.
  const auto recordText = ReadSmallFile(recordPath, 4096);
  if (recordText.index() == 1)
    return refuse("no resume record " + recordPath + " (" + std::get<1>(recordText) +
                  "); only a run that wrote one can go on");
  const TResultBytes bytes{file.ExistingSize(), [&file](int64_t offset, char* into, size_t size) {
                             return file.ReadExisting(offset, into, size);
                           }};
  const auto checked = CheckResume(std::get<0>(recordText), params, code, bytes);
  if (const auto* reason = std::get_if<std::string>(&checked)) return refuse(*reason);
  const TResumeStart& start = std::get<TResumeStart>(checked);
  if (start.Finished) {
    std::fprintf(options.Console, "%s: the run in %s has finished; nothing to resume\n", program,
                 path);
    return std::nullopt;
  }
  if (!file.Keep(start.Record.Length, start.Kept)) {
    outcome.ExitStatus = 1;
    return std::nullopt;
  }
  if (start.Dropped > 0)
    std::fprintf(options.Console,
                 "%s: dropped the last %" PRId64
                 " bytes of %s, past the last report its record names\n",
                 program, start.Dropped, path);
  const TResumeRecord& r = start.Record;
  const bool progress = r.Last == TLastReport::Progress;
  TPointCounters counters;
  if (progress) {
    counters = r.Counts;
    counters.ChBits = counters.Blocks * code.CodeLength;
  }
  return TSweepStart{r.Point, progress, counters, r.BlocksBefore};
}

}  // namespace

TRunOutcome RunSimulation(const TParameters& params, const TRunOptions& options) {
  TRunOutcome outcome;
  TResultFile file(options.ProgramName);
  const auto opened =
      options.Resume ? file.OpenExisting(options.ResultPath) : file.Open(options.ResultPath);
  if (opened == TResultFile::TOpenOutcome::InUse ||
      (options.Resume && opened != TResultFile::TOpenOutcome::Opened)) {
    outcome.ExitStatus = 1;
    return outcome;
  }
  const std::string recordPath = TResumeRecorder::PathFor(options.ResultPath);
  // A fresh run's file holds none of an earlier run's record.
  if (!options.Resume && opened == TResultFile::TOpenOutcome::Opened) unlink(recordPath.c_str());
  TReportWriter reports(options.Console, &file, *options.Clock);
  std::optional<TResumeRecorder> recorder;
  try {
    const auto code = std::make_unique<TLDPCBlockDecoder>(params.ChosenCode());
    code->SetIterations(params.iter);
    const int32_t k = code->GetDataLength();
    const int32_t n = code->GetCodeLength();
    const float codeRate = static_cast<float>(static_cast<double>(k) / static_cast<double>(n));
    const TCodeShape shape{n, k, codeRate, code->GetIterations()};
    TSweepStart start;
    if (options.Resume) {
      const auto resumed = Resume(file, params, shape, outcome, options);
      if (!resumed) return outcome;
      start = *resumed;
    }
    recorder.emplace(recordPath, params, shape, file, options.ProgramName);
    reports.WriteHeader(n, k, codeRate, code->GetIterations(), !options.Resume);
    const auto loop = std::make_unique<TBlockLoop>(TPointRules{params.volume, params.maxBlockErr},
                                                   params.kst, *code, options.Engine);
    loop->SetRand15State(
        TRand15::StateAfter(loop->GetRand15State(), static_cast<uint64_t>(start.BlocksBefore) * k));
    const std::unique_ptr<CChannel> channel = std::make_unique<CChannelAWGN_BPSK>();
    channel->SetSeed(params.kst);
    channel->Init();
    loop->SetChannel(channel.get());
    reports.FlushFile();
    TClockReading reference = options.Clock->ReadMonotonic();
    reports.WriteStartTime(options.Clock->ReadCalendar(), !options.Resume);
    // A fresh run is recorded from its start time on; a resumed one's record stands as it is.
    if (!options.Resume) {
      reports.FlushFile();
      recorder->Save(0, TLastReport::None, TPointCounters{}, 0);
    }
    TProgressLine progress(options.ProgressTerminal, *options.Clock);
    Sweep(params, *loop, *channel, reports, progress, *recorder, *code, codeRate, *options.Clock,
          reference, start);
    outcome.Finished = true;
  } catch (...) {
    std::fprintf(stderr, "%s: %s\n", options.ProgramName,
                 FailureReason(std::current_exception()).c_str());
  }
  file.Close();
  const bool recorded = !recorder || !recorder->Failed();
  outcome.ExitStatus = outcome.Finished && file.IsComplete() && recorded ? 0 : 1;
  return outcome;
}
