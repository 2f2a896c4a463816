/*
 * Drives one whole run: opens or reopens the result file, builds the code, the block loop and the
 * AWGN channel, and sweeps the points, with each point's counters coming from the block loop and
 * going out through the report writer. When resuming, the interrupted result file is checked
 * against the parameters and the code. The sweep then starts at its recorded point with its
 * recorded counters, and the information-bit generator is moved past the blocks already made. A
 * failure to allocate memory or to start threads ends the run with exit status 1.
 */
#include "driver/TSimulationRun.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "channel/CChannelAWGN_BPSK.h"
#include "code/TLDPCBlockDecoder.h"
#include "driver/BlockSteps.h"
#include "driver/TBlockLoop.h"
#include "driver/TCheckpoint.h"
#include "driver/TReportWriter.h"
#include "driver/TResultFile.h"
#include "driver/TSweep.h"
#include "driver/UsableCores.h"

namespace {

// Where the sweep starts: its first point, or where a resumed run goes on.
struct TSweepStart {
  int32_t Point = 0;
  bool PointLineWritten = false;  // the result file holds the point line already
  TPointCounters Counters;
};

// Each point reseeds the noise from kst; the information bits run on from point to point.
void Sweep(const TParameters& params, TBlockLoop& loop, CChannel& channel, TReportWriter& reports,
           float codeRate, const TClock& clock, TClockReading& reference,
           const TSweepStart& start) {
  TSweep sweep(params, codeRate);
  // Skips the points the resumed run has finished; for a fresh run start.Point is 0 and nothing is
  // skipped.
  for (int32_t point = 0; point < start.Point && !sweep.Done(); ++point) sweep.Advance();
  // resumed is true only for the first point run, the one a resumed run was interrupted in.
  for (bool resumed = true; !sweep.Done(); sweep.Advance(), resumed = false) {
    channel.SetEsN0(sweep.EsN0());
    channel.Init();
    reports.WritePointLine(sweep.EbN0(), sweep.EsN0(), !(resumed && start.PointLineWritten));
    const TPointCounters counters =
        loop.RunPoint(reports, reference, resumed ? start.Counters : TPointCounters{});
    reports.WriteReport(false, counters, reference);
    // Restarted after each point's final report, so each point's modeling time and speed count
    // from its own start.
    reference = clock.ReadMonotonic();
  }
}

// The channel errors of the first `blocks` blocks of the run's first point, made as the run
// makes them but not decoded: a resumed result file must show them in its first report.
int32_t FirstChannelErrors(const TLDPCBlockDecoder& code, const TParameters& params, float codeRate,
                           int32_t blocks) {
  const int32_t k = code.GetDataLength();
  const int32_t n = code.GetCodeLength();
  // A fresh generator and a channel seeded from kst at the first point's level reproduce the run's
  // first blocks; decoding is skipped because only the channel errors are compared.
  CChannelAWGN_BPSK channel;
  channel.SetSeed(params.kst);
  channel.SetEsN0(TSweep(params, codeRate).EsN0());
  TRand15 rand15;
  std::vector<int32_t> info(k), word(n);
  std::vector<float> llrs(n);
  int32_t errors = 0;
  for (int32_t b = 0; b < blocks; ++b)
    errors += MakeBlock(rand15, code, channel, info.data(), word.data(), llrs.data());
  return errors;
}

// Reads the interrupted run's result file against param.dat and keeps the part to go on from.
// Returns where to start, or nothing when the run is not to go on (after one line saying why).
std::optional<TSweepStart> Resume(TResultFile& file, const std::string& previous,
                                  const TParameters& params, const TLDPCBlockDecoder& code,
                                  float codeRate, TRunOutcome& outcome, TCheckpoint& checkpoint,
                                  const char* path) {
  const auto read =
      ReadCheckpoint(previous, params,
                     {code.GetCodeLength(), code.GetDataLength(), codeRate, code.GetIterations()});
  if (const auto* mismatch = std::get_if<std::string>(&read)) {
    std::fprintf(stderr, "ldpcsim: cannot resume: %s does not belong to this param.dat: %s\n", path,
                 mismatch->c_str());
    outcome.ExitStatus = 1;
    return std::nullopt;
  }
  checkpoint = std::get<TCheckpoint>(read);
  // A finished run leaves ExitStatus as it was, and its message goes to standard output, not
  // standard error.
  if (checkpoint.Finished) {
    std::printf("ldpcsim: the run in %s has finished; nothing to resume\n", path);
    return std::nullopt;
  }
  // Recomputes the channel errors the first report shows; a different count means a different kst.
  if (checkpoint.FirstReportBlocks > 0 &&
      FirstChannelErrors(code, params, codeRate, checkpoint.FirstReportBlocks) !=
          checkpoint.FirstReportChErr) {
    std::fprintf(stderr,
                 "ldpcsim: cannot resume: %s does not belong to this param.dat: the channel errors "
                 "of its first report differ (another kst)\n",
                 path);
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

TRunOptions TRunOptions::Default() {
  TRunOptions options;
  options.Plain = false;
  options.Workers = UsableCores();
  return options;
}

TRunOutcome RunSimulation(const TParameters& params, const TRunOptions& options) {
  TRunOutcome outcome;
  TResultFile file;
  std::string previous;
  const auto opened = options.Resume ? file.OpenExisting(options.ResultPath, previous)
                                     : file.Open(options.ResultPath);
  // InUse always ends the run. A fresh run that cannot create the file goes on reporting to the
  // console alone, while a resumed run needs the file opened.
  if (opened == TResultFile::TOpenOutcome::InUse ||
      (options.Resume && opened != TResultFile::TOpenOutcome::Opened)) {
    outcome.ExitStatus = 1;
    return outcome;
  }
  TReportWriter reports(options.Console, &file, *options.Clock);
  try {
    const auto code = std::make_unique<TLDPCBlockDecoder>();
    // When the code is not ready nothing is swept, yet the run still counts as finished.
    if (code->IsReady()) {
      code->SetIterations(params.iter);
      const int32_t k = code->GetDataLength();
      const int32_t n = code->GetCodeLength();
      // Example: k = 32,400 and n = 64,800 give 0.5.
      const float codeRate = static_cast<float>(static_cast<double>(k) / static_cast<double>(n));
      TCheckpoint checkpoint;
      TSweepStart start;
      if (options.Resume) {
        const auto resumed = Resume(file, previous, params, *code, codeRate, outcome, checkpoint,
                                    options.ResultPath);
        if (!resumed) return outcome;
        start = *resumed;
      }
      reports.WriteHeader(n, k, codeRate, code->GetIterations(),
                          !options.Resume || !checkpoint.HasHeader);
      const auto loop = std::make_unique<TBlockLoop>(params, *code, options);
      // Each information bit is one generator draw, so the generator moves on by BlocksBefore
      // times k draws; the product is taken in 64 bits.
      loop->SetRand15State(TRand15::StateAfter(loop->GetRand15State(),
                                               static_cast<uint64_t>(checkpoint.BlocksBefore) * k));
      const std::unique_ptr<CChannel> channel = std::make_unique<CChannelAWGN_BPSK>();
      channel->SetSeed(params.kst);
      channel->Init();
      loop->SetChannel(channel.get());
      // Flushed so that the header is in the file before the first point starts.
      reports.FlushFile();
      TClockReading reference = options.Clock->ReadMonotonic();
      reports.WriteStartTime(options.Clock->ReadCalendar(),
                             !options.Resume || !checkpoint.HasStartTime);
      Sweep(params, *loop, *channel, reports, codeRate, *options.Clock, reference, start);
    }
    outcome.Finished = true;
  } catch (const std::bad_alloc&) {
    std::fputs("ldpcsim: out of memory\n", stderr);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "ldpcsim: cannot start the decoding threads: %s\n", e.what());
  }
  file.Close();
  // The file is closed first so that a failing close still counts; a run without a complete result
  // file exits 1 even when it finished.
  outcome.ExitStatus = outcome.Finished && file.IsComplete() ? 0 : 1;
  return outcome;
}
