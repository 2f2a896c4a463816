#include "driver/TSimulationRun.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <system_error>

#include "channel/CChannelAWGN_BPSK.h"
#include "driver/TBlockLoop.h"
#include "driver/TReportWriter.h"
#include "driver/TResultFile.h"
#include "driver/UsableCores.h"
#include "ldpc/TLDPCBlockDecoder.h"

namespace {

// Each point reseeds the noise from kst; the information bits run on from point to point.
void Sweep(const TParameters& params, TBlockLoop& loop, CChannel& channel, TReportWriter& reports,
           float codeRate, const TClock& clock, TClockReading& reference) {
  float ebN0 = params.EbN0_low;
  if (!(ebN0 <= params.EbN0_high)) return;
  const double rateTerm = 10.0 * static_cast<double>(static_cast<float>(std::log10(codeRate)));
  for (;;) {
    const float esN0 = static_cast<float>(static_cast<double>(ebN0) + rateTerm);
    channel.SetEsN0(esN0);
    channel.Init();
    reports.WritePointLine(ebN0, esN0);
    const TPointCounters counters = loop.RunPoint(reports, reference);
    reports.WriteReport(false, counters, reference);
    reference = clock.ReadMonotonic();

    const float next =
        static_cast<float>(static_cast<double>(params.EbN0_step) + static_cast<double>(ebN0));
    // A step that does not advance Eb/N0 would repeat this point for ever.
    if (!(next > ebN0)) return;
    ebN0 = next;
    if (!(ebN0 <= params.EbN0_high)) return;
  }
}

}  // namespace

TRunOptions TRunOptions::Default() {
  TRunOptions options;
  options.Workers = UsableCores();
  return options;
}

TRunOutcome RunSimulation(const TParameters& params, const TRunOptions& options) {
  TRunOutcome outcome;
  TResultFile file;
  if (file.Open(options.ResultPath) == TResultFile::TOpenOutcome::InUse) {
    outcome.ExitStatus = 1;
    return outcome;
  }
  TReportWriter reports(options.Console, &file, *options.Clock);
  try {
    const auto code = std::make_unique<TLDPCBlockDecoder>();
    if (code->IsReady()) {
      code->SetIterations(params.iter);
      const int32_t k = code->GetDataLength();
      const int32_t n = code->GetCodeLength();
      const float codeRate = static_cast<float>(static_cast<double>(k) / static_cast<double>(n));
      reports.WriteHeader(n, k, codeRate, code->GetIterations());
      const auto loop = std::make_unique<TBlockLoop>(params, *code, options);
      const std::unique_ptr<CChannel> channel = std::make_unique<CChannelAWGN_BPSK>();
      channel->SetSeed(params.kst);
      channel->Init();
      loop->SetChannel(channel.get());
      reports.FlushFile();
      TClockReading reference = options.Clock->ReadMonotonic();
      reports.WriteStartTime(options.Clock->ReadCalendar());
      Sweep(params, *loop, *channel, reports, codeRate, *options.Clock, reference);
    }
    outcome.Finished = true;
  } catch (const std::bad_alloc&) {
    std::fputs("ldpcsim: out of memory\n", stderr);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "ldpcsim: cannot start the decoding threads: %s\n", e.what());
  }
  file.Close();
  outcome.ExitStatus = outcome.Finished && file.IsComplete() ? 0 : 1;
  return outcome;
}
