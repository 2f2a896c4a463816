#include "driver/TBlockLoop.h"

#include <algorithm>
#include <climits>

#include "channel/CChannel.h"
#include "ldpc/TLDPCBlockDecoder.h"

TBlockLoop::TBlockLoop(const TParameters& params, TLDPCBlockDecoder& code)
    : Params(params), Code(code), K(code.GetDataLength()), N(code.GetCodeLength()) {
  Block.InfoBits = new int32_t[K];
  Block.CodeBits = new int32_t[N];
  Block.DecodedBits = new int32_t[N];
  Block.Llrs = new float[N];
}

TBlockLoop::~TBlockLoop() {
  delete[] Block.InfoBits;
  delete[] Block.CodeBits;
  delete[] Block.DecodedBits;
  delete[] Block.Llrs;
}

int32_t TBlockLoop::BlockLimit(int32_t volume, int32_t dataLength, int32_t codeLength) {
  if (volume <= 0) return 0;
  const int64_t byVolume = (static_cast<int64_t>(volume) + dataLength - 1) / dataLength;
  const int64_t byCounters = INT32_MAX / std::max(dataLength, codeLength);
  return static_cast<int32_t>(std::min(byVolume, byCounters));
}

TPointCounters TBlockLoop::RunPoint(TReportWriter& reports, const TClockReading& reference) {
  TPointCounters counters;
  if (Params.maxBlockErr <= 0) return counters;
  const int32_t limit = BlockLimit(Params.volume, K, N);
  while (counters.Blocks < limit) {
    Produce(Block);
    Code.Decode(Block.DecodedBits, Block.Llrs);
    if (Commit(Block, counters, reports, reference)) break;
  }
  return counters;
}

void TBlockLoop::Produce(TBlock& block) {
  for (int32_t i = 0; i < K; ++i) block.InfoBits[i] = Rand15.Next() / 32767.0 > 0.5 ? 1 : 0;
  Code.Encode(block.InfoBits, block.CodeBits);
  Channel->Transmit(block.CodeBits, block.Llrs, N);
  int32_t errors = 0;
  for (int32_t i = 0; i < N; ++i) {
    block.Llrs[i] = -block.Llrs[i];
    errors += (block.Llrs[i] < 0.0f ? 1 : 0) != block.CodeBits[i];
  }
  block.ChErr = errors;
}

bool TBlockLoop::Commit(const TBlock& block, TPointCounters& counters, TReportWriter& reports,
                        const TClockReading& reference) const {
  counters.ChErr += block.ChErr;
  counters.ChBits += N;
  counters.Blocks += 1;
  int32_t errors = 0;
  for (int32_t i = 0; i < K; ++i) errors += block.DecodedBits[i] != block.InfoBits[i];
  counters.LDPCErr += errors;
  if (errors > 0) counters.LDPCBLErr += 1;
  counters.Bits += K;
  // A showStep of 0 writes no progress report.
  if (Params.showStep != 0 && counters.Blocks % Params.showStep == 0)
    reports.WriteReport(true, counters, reference);
  return counters.LDPCBLErr >= Params.maxBlockErr;
}
