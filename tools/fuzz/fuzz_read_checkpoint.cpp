// Fuzz target for ReadCheckpoint, which reads a result file that --resume is given: any bytes
// must give a checkpoint or a reason, never a crash or undefined behaviour; a checkpoint keeps a
// prefix of the file that ends with a whole line, and reading that prefix again gives the same
// checkpoint. Each input is read against two parameter sets, the seed corpus' and one without a
// volume limit, under which counts past 2^31 are reached and counts past 2^63 must be refused.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "run/TCheckpoint.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_read_checkpoint: %s\n", what);
  std::abort();
}

// The parameters of the seed corpus: three points of progress after every block, each ending on
// its fourth block error (iter=3, kst=3).
TParameters SeedParams() {
  TParameters p;
  p.EbN0_low = 0.6f;
  p.EbN0_high = 1.0f;
  p.EbN0_step = 0.2f;
  p.volume = 200000;
  p.maxBlockErr = 4;
  p.kst = 3;
  p.showStep = 1;
  p.iter = 3;
  return p;
}

// The same sweep with no limit but the counters': counts past 2^31 (huge.txt) can be reached.
TParameters HugeParams() {
  TParameters p = SeedParams();
  p.volume = INT64_MAX;
  p.maxBlockErr = INT32_MAX;
  return p;
}

bool Same(const TCheckpoint& a, const TCheckpoint& b) {
  return a.KeepBytes == b.KeepBytes && a.HasHeader == b.HasHeader &&
         a.HasStartTime == b.HasStartTime && a.Finished == b.Finished && a.Point == b.Point &&
         a.PointStarted == b.PointStarted && a.BlocksBefore == b.BlocksBefore &&
         a.Counters.Blocks == b.Counters.Blocks && a.Counters.ChErr == b.Counters.ChErr &&
         a.Counters.LDPCErr == b.Counters.LDPCErr && a.Counters.LDPCBLErr == b.Counters.LDPCBLErr;
}

// Reads the text against `params`; fails on anything a reading must never give.
void Check(std::string_view text, const TParameters& params) {
  const TCodeShape code{64800, 32400, 0.5f, params.iter};
  const auto read = ReadCheckpoint(text, params, code);
  const auto* checkpoint = std::get_if<TCheckpoint>(&read);
  if (!checkpoint) {
    if (std::get<std::string>(read).empty()) Fail("a refusal without a reason");
    return;
  }
  const auto keep = static_cast<size_t>(checkpoint->KeepBytes);
  if (checkpoint->KeepBytes < 0 || keep > text.size()) Fail("keeps more than the file");
  if (keep > 0 && text[keep - 1] != '\n') Fail("keeps a cut line");
  if (checkpoint->Point < 0 || checkpoint->BlocksBefore < 0) Fail("a negative position");
  const TPointCounters& n = checkpoint->Counters;
  if (n.Blocks < 0 || n.Bits < 0 || n.ChErr < 0 || n.LDPCErr < 0 || n.LDPCBLErr < 0)
    Fail("a negative count");
  const auto again = ReadCheckpoint(text.substr(0, keep), params, code);
  const auto* kept = std::get_if<TCheckpoint>(&again);
  if (!kept || !Same(*kept, *checkpoint)) Fail("the kept part reads otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TParameters seedParams = SeedParams();
  static const TParameters hugeParams = HugeParams();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, seedParams);
  Check(text, hugeParams);
  return 0;
}
