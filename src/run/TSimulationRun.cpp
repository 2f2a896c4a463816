#include "run/TSimulationRun.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "channel/CChannelAWGN_BPSK.h"
#include "code/TLDPCBlockDecoder.h"
#include "engine/BlockSteps.h"
#include "engine/BlocksOfVolume.h"
#include "engine/FailureReason.h"
#include "engine/TBlockLoop.h"
#include "report/TProgressLine.h"
#include "report/TReportWriter.h"
#include "report/TResultFile.h"
#include "run/TCheckpoint.h"
#include "run/TSweep.h"

namespace {

// Where the sweep starts: its first point, or where a resumed run goes on.
struct TSweepStart {
  int32_t Point = 0;
  bool PointLineWritten = false;  // the result file holds the point line already
  TPointCounters Counters;
};

// Each point reseeds the noise from kst; the information bits run on from point to point.
void Sweep(const TParameters& params, TBlockLoop& loop, CChannel& channel, TReportWriter& reports,
           TProgressLine& progress, const TLDPCBlockDecoder& code, float codeRate,
           const TClock& clock, TClockReading& reference, const TSweepStart& start) {
  const int64_t blockLimit =
      BlocksOfVolume(params.volume, code.GetDataLength(), code.GetCodeLength());
  TSweep sweep(params, codeRate);
  for (int32_t point = 0; point < start.Point && !sweep.Done(); ++point) sweep.Advance();
  for (bool resumed = true; !sweep.Done(); sweep.Advance(), resumed = false) {
    channel.SetEsN0(sweep.EsN0());
    channel.Init();
    reports.WritePointLine(sweep.EbN0(), sweep.EsN0(), !(resumed && start.PointLineWritten));
    const TPointCounters first = resumed ? start.Counters : TPointCounters{};
    progress.StartPoint(sweep.EbN0(), blockLimit, params.maxBlockErr, code.GetDataLength(), first);
    // A showStep of 0 writes no progress report.
    const auto committed = [&](const TPointCounters& counters) {
      if (params.showStep != 0 && counters.Blocks % params.showStep == 0) {
        progress.Erase();
        reports.WriteReport(true, counters, reference);
      }
      progress.Update(counters);
    };
    const TPointCounters counters = loop.RunPoint(committed, first);
    progress.Erase();
    reports.WriteReport(false, counters, reference);
    reference = clock.ReadMonotonic();
  }
}

// The channel errors of the first `blocks` blocks of the run's first point, made as the run
// makes them but not decoded: a resumed result file must show them in its first report.
int64_t FirstChannelErrors(const TLDPCBlockDecoder& code, const TParameters& params, float codeRate,
                           int64_t blocks) {
  const int32_t k = code.GetDataLength();
  const int32_t n = code.GetCodeLength();
  CChannelAWGN_BPSK channel;
  channel.SetSeed(params.kst);
  channel.SetEsN0(TSweep(params, codeRate).EsN0());
  TRand15 rand15;
  std::vector<int32_t> info(k), word(n);
  std::vector<float> llrs(n);
  int64_t errors = 0;
  for (int64_t b = 0; b < blocks; ++b)
    errors += MakeBlock(rand15, code, channel, info.data(), word.data(), llrs.data());
  return errors;
}

// Reads the interrupted run's result file against param.dat and keeps the part to go on from.
// Returns where to start, or nothing when the run is not to go on (after one line saying why).
std::optional<TSweepStart> Resume(TResultFile& file, const std::string& previous,
                                  const TParameters& params, const TLDPCBlockDecoder& code,
                                  float codeRate, TRunOutcome& outcome, TCheckpoint& checkpoint,
                                  const TRunOptions& options) {
  const char* program = options.ProgramName;
  const char* path = options.ResultPath;
  const auto read =
      ReadCheckpoint(previous, params,
                     {code.GetCodeLength(), code.GetDataLength(), codeRate, code.GetIterations()});
  if (const auto* mismatch = std::get_if<std::string>(&read)) {
    std::fprintf(stderr, "%s: cannot resume: %s does not belong to this param.dat: %s\n", program,
                 path, mismatch->c_str());
    outcome.ExitStatus = 1;
    return std::nullopt;
  }
  checkpoint = std::get<TCheckpoint>(read);
  if (checkpoint.Finished) {
    std::fprintf(options.Console, "%s: the run in %s has finished; nothing to resume\n", program,
                 path);
    return std::nullopt;
  }
  if (checkpoint.FirstReportBlocks > 0 &&
      FirstChannelErrors(code, params, codeRate, checkpoint.FirstReportBlocks) !=
          checkpoint.FirstReportChErr) {
    std::fprintf(stderr,
                 "%s: cannot resume: %s does not belong to this param.dat: the channel errors "
                 "of its first report differ (another kst)\n",
                 program, path);
    outcome.ExitStatus = 1;
    return std::nullopt;
  }
  if (!file.Keep(checkpoint.KeepBytes)) {
    outcome.ExitStatus = 1;
    return std::nullopt;
  }
  return TSweepStart{checkpoint.Point, checkpoint.PointStarted, checkpoint.Counters};
}

}  // namespace

TRunOutcome RunSimulation(const TParameters& params, const TRunOptions& options) {
  TRunOutcome outcome;
  TResultFile file(options.ProgramName);
  std::string previous;
  const auto opened = options.Resume ? file.OpenExisting(options.ResultPath, previous)
                                     : file.Open(options.ResultPath);
  if (opened == TResultFile::TOpenOutcome::InUse ||
      (options.Resume && opened != TResultFile::TOpenOutcome::Opened)) {
    outcome.ExitStatus = 1;
    return outcome;
  }
  TReportWriter reports(options.Console, &file, *options.Clock);
  try {
    const auto code = std::make_unique<TLDPCBlockDecoder>();
    code->SetIterations(params.iter);
    const int32_t k = code->GetDataLength();
    const int32_t n = code->GetCodeLength();
    const float codeRate = static_cast<float>(static_cast<double>(k) / static_cast<double>(n));
    TCheckpoint checkpoint;
    TSweepStart start;
    if (options.Resume) {
      const auto resumed =
          Resume(file, previous, params, *code, codeRate, outcome, checkpoint, options);
      if (!resumed) return outcome;
      start = *resumed;
    }
    reports.WriteHeader(n, k, codeRate, code->GetIterations(),
                        !options.Resume || !checkpoint.HasHeader);
    const auto loop = std::make_unique<TBlockLoop>(TPointRules{params.volume, params.maxBlockErr},
                                                   params.kst, *code, options.Engine);
    loop->SetRand15State(TRand15::StateAfter(loop->GetRand15State(),
                                             static_cast<uint64_t>(checkpoint.BlocksBefore) * k));
    const std::unique_ptr<CChannel> channel = std::make_unique<CChannelAWGN_BPSK>();
    channel->SetSeed(params.kst);
    channel->Init();
    loop->SetChannel(channel.get());
    reports.FlushFile();
    TClockReading reference = options.Clock->ReadMonotonic();
    reports.WriteStartTime(options.Clock->ReadCalendar(),
                           !options.Resume || !checkpoint.HasStartTime);
    TProgressLine progress(options.ProgressTerminal, *options.Clock);
    Sweep(params, *loop, *channel, reports, progress, *code, codeRate, *options.Clock, reference,
          start);
    outcome.Finished = true;
  } catch (...) {
    std::fprintf(stderr, "%s: %s\n", options.ProgramName,
                 FailureReason(std::current_exception()).c_str());
  }
  file.Close();
  outcome.ExitStatus = outcome.Finished && file.IsComplete() ? 0 : 1;
  return outcome;
}
