#include "engine/TBlockLoop.h"

#include <algorithm>

#include "channel/CChannel.h"
#include "code/TLDPCBlockDecoder.h"
#include "engine/BlockSteps.h"
#include "engine/BlocksOfVolume.h"
#include "engine/TThreadExecutor.h"
#include "phi/TPhiKernel.h"

TBlockLoop::TBlockLoop(const TPointRules& rules, int32_t kst, TLDPCBlockDecoder& code,
                       const TEngineOptions& options)
    : Rules(rules),
      Code(code),
      K(code.GetDataLength()),
      N(code.GetCodeLength()),
      NoiseChunks(static_cast<uint32_t>(kst), options.NoiseWindowChunks) {
  if (options.Plain) {
    InfoBits.resize(K);
    CodeBits.resize(N);
    DecodedBits.resize(K);
    Llrs.resize(N);
    return;
  }
  if (options.MakeExecutor) {
    Executor = options.MakeExecutor(code, kst, code.GetIterations());
  } else {
    const TPhiKernel& kernel = options.Kernel ? *options.Kernel : TPhiKernel::Best();
    Executor = std::make_unique<TThreadExecutor>(code, kernel, kst, code.GetIterations(),
                                                 options.Workers, options.StartThread);
  }
}

TBlockLoop::~TBlockLoop() = default;

TPointCounters TBlockLoop::RunPoint(const TCommitted& committed, const TPointCounters& start) {
  if (Rules.MaxBlockErr <= 0) return start;
  if (start.LDPCBLErr >= Rules.MaxBlockErr) {
    // Resumed after the report of the point's last block: only the final report is left.
    Rand15.Jump(static_cast<uint64_t>(start.Blocks) * K);
    return start;
  }
  const int64_t limit = BlocksOfVolume(Rules.Volume, K, N);
  return Executor ? RunDistributed(limit, start, committed)
                  : RunSequential(limit, start, committed);
}

TPointCounters TBlockLoop::RunSequential(int64_t limit, TPointCounters counters,
                                         const TCommitted& committed) {
  if (counters.Blocks > 0) {
    Rand15.Jump(static_cast<uint64_t>(counters.Blocks) * K);
    Channel->SetNoiseState(NoiseChunks.StateAtDeviate(static_cast<int64_t>(counters.Blocks) * N));
  }
  while (counters.Blocks < limit) {
    const int32_t chErr =
        MakeBlock(Rand15, Code, *Channel, InfoBits.data(), CodeBits.data(), Llrs.data());
    Code.Decode(DecodedBits.data(), Llrs.data());
    const int32_t ldpcErr = CountBitErrors(DecodedBits.data(), InfoBits.data(), K);
    if (Commit(chErr, ldpcErr, counters, committed)) break;
  }
  return counters;
}

TPointCounters TBlockLoop::RunDistributed(int64_t limit, TPointCounters counters,
                                          const TCommitted& committed) {
  ++Point;
  DoneBlocks.clear();
  if (NoiseChunks.FirstChunk() > 0) {
    // The last point read the stream so far that its window moved on: count from the start.
    NoiseChunks.StartAt(0, 0);
    EarlyChunks.clear();
    ChunksRequested = 0;
  }
  NextBlock = counters.Blocks;
  const uint32_t pointStart = Rand15.GetState();
  const float esN0 = Channel->GetEsN0();
  int64_t next = counters.Blocks;
  bool stopped = false;
  while (!stopped && next < limit) {
    HandOut(limit, esN0, pointStart);
    Take(Executor->Receive());
    for (auto done = DoneBlocks.find(next); !stopped && done != DoneBlocks.end();
         done = DoneBlocks.find(next)) {
      ++next;
      stopped = Commit(done->second.ChErr, done->second.LDPCErr, counters, committed);
      DoneBlocks.erase(done);
    }
  }
  // Blocks still out belong to this point: their results are dropped when they arrive.
  Rand15.SetState(TRand15::StateAfter(pointStart, static_cast<uint64_t>(next) * K));
  return counters;
}

void TBlockLoop::HandOut(int64_t limit, float esN0, uint32_t pointStart) {
  while (Outstanding < Executor->Capacity() && NextBlock < limit) {
    TWork work;
    // The chunks of the blocks the executor will take next are counted first.
    const int64_t ahead = std::min<int64_t>(NextBlock + Executor->Capacity(), limit - 1);
    if (ChunksRequested < NoiseChunks.ChunksNeeded(ahead * N)) {
      work.Kind = TWork::kCountChunks;
      work.Chunk = ChunksRequested;
      ChunksRequested += TWork::kChunksPerCount;
    } else if (const auto start = NoiseChunks.Locate(NextBlock * N)) {
      work.Kind = TWork::kMakeBlock;
      work.Block = NextBlock;
      work.Point = Point;
      work.Chunk = start->Chunk;
      work.Skip = start->Skip;
      work.Rand15State = TRand15::StateAfter(pointStart, static_cast<uint64_t>(NextBlock) * K);
      work.EsN0 = esN0;
      ++NextBlock;
      NoiseChunks.Forget(start->Chunk);
    } else {
      return;
    }
    Executor->Submit(work);
    ++Outstanding;
  }
}

void TBlockLoop::Take(const TWorkDone& done) {
  --Outstanding;
  if (done.Kind == TWork::kCountChunks) {
    // Counts asked for before the window was last opened at the stream's start may arrive late:
    // only those of the chunks now asked for and not yet held are kept.
    if (done.Chunk < NoiseChunks.KnownChunks() || done.Chunk >= ChunksRequested) return;
    EarlyChunks[done.Chunk] = done;
    for (auto next = EarlyChunks.find(NoiseChunks.KnownChunks()); next != EarlyChunks.end();
         next = EarlyChunks.find(NoiseChunks.KnownChunks())) {
      for (int32_t accepted : next->second.Accepted) NoiseChunks.AppendChunk(accepted);
      EarlyChunks.erase(next);
    }
  } else if (done.Point == Point) {
    DoneBlocks[done.Block] = done;
  }
}

bool TBlockLoop::Commit(int32_t chErr, int32_t ldpcErr, TPointCounters& counters,
                        const TCommitted& committed) const {
  counters.ChErr += chErr;
  counters.ChBits += N;
  counters.Blocks += 1;
  counters.LDPCErr += ldpcErr;
  if (ldpcErr > 0) counters.LDPCBLErr += 1;
  counters.Bits += K;
  committed(counters);
  return counters.LDPCBLErr >= Rules.MaxBlockErr;
}
