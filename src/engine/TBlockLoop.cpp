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
  HeldBlocks = 0;
  ErrorBlocks.clear();
  if (NoiseChunks.FirstChunk() > 0) {
    // The last point read the stream so far that its window moved on: count from the start.
    NoiseChunks.StartAt(0, 0);
    EarlyChunks.clear();
    ChunksRequested = 0;
  }
  NextBlock = counters.Blocks;
  KnownEnd = limit;
  const uint32_t pointStart = Rand15.GetState();
  const float esN0 = Channel->GetEsN0();
  CommitNext = counters.Blocks;
  bool stopped = false;
  while (!stopped && CommitNext < limit) {
    const int64_t end = EndFromKnownErrors(limit, counters);
    HandOut(end, LikelyEnd(end, counters), esN0, pointStart);
    Take(Executor->Receive());
    while (!stopped && !DoneBlocks.empty() && DoneBlocks.front()) {
      const TBlockCounts done = *DoneBlocks.front();
      DoneBlocks.pop_front();
      --HeldBlocks;
      ErrorBlocks.erase(CommitNext);
      ++CommitNext;
      stopped = Commit(done.ChErr, done.LDPCErr, counters, committed);
    }
  }
  // The runs still out belong to this point: those not started are cancelled, the results of
  // the others dropped when they arrive.
  Outstanding -= Executor->Cancel(Point, 0);
  Dropped += HeldBlocks;
  Rand15.SetState(TRand15::StateAfter(pointStart, static_cast<uint64_t>(CommitNext) * K));
  return counters;
}

int64_t TBlockLoop::EndFromKnownErrors(int64_t limit, const TPointCounters& counters) {
  const auto missing = static_cast<size_t>(Rules.MaxBlockErr - counters.LDPCBLErr);
  if (ErrorBlocks.size() < missing) return limit;
  const int64_t end = *std::next(ErrorBlocks.begin(), static_cast<std::ptrdiff_t>(missing - 1)) + 1;
  if (end < KnownEnd) {
    KnownEnd = end;
    Outstanding -= Executor->Cancel(Point, end);
  }
  return std::min(end, limit);
}

int64_t TBlockLoop::LikelyEnd(int64_t end, const TPointCounters& counters) const {
  const int64_t knownErrors = counters.LDPCBLErr + static_cast<int64_t>(ErrorBlocks.size());
  if (knownErrors == 0) return end;
  const int64_t knownBlocks = counters.Blocks + HeldBlocks;
  const int64_t missing = std::max<int64_t>(0, Rules.MaxBlockErr - knownErrors);
  // Blocks a block error takes on average so far, as a ceiling, over the missing errors.
  const int64_t perError = (knownBlocks + knownErrors - 1) / knownErrors;
  if (missing > (end - counters.Blocks) / perError) return end;
  return counters.Blocks + missing * perError;
}

void TBlockLoop::HandOut(int64_t end, int64_t likelyEnd, float esN0, uint32_t pointStart) {
  // How far ahead the chunks are counted: twice the blocks the executor could take if every
  // worker asked for a run now, and no further than the point's end.
  constexpr int64_t kMaxCountAhead = 1 << 16;
  for (int64_t room = Executor->Room(); room > 0; room = Executor->Room()) {
    TWork work;
    const int64_t ahead =
        std::min({NextBlock + std::min(2 * Executor->Capacity() * room, kMaxCountAhead), end - 1});
    if (ChunksRequested < NoiseChunks.ChunksNeeded(ahead * N)) {
      work.Kind = TWork::kCountChunks;
      work.Chunk = ChunksRequested;
      ChunksRequested += TWork::kChunksPerCount;
    } else if (NextBlock >= end) {
      return;
    } else if (const auto start = NoiseChunks.Locate(NextBlock * N)) {
      // Near the end, or where the block errors so far say the point will likely end, the runs
      // shrink, so that the last ones are shared among the workers and little is decoded past
      // the stop.
      const int64_t left = end - NextBlock;
      const int64_t share = std::max<int64_t>(
          1, (likelyEnd - NextBlock + Executor->Capacity() - 1) / Executor->Capacity());
      work.Kind = TWork::kMakeBlocks;
      work.Block = NextBlock;
      work.Blocks = std::min({room, share, left});
      work.Point = Point;
      work.Chunk = start->Chunk;
      work.Skip = start->Skip;
      work.Rand15State = TRand15::StateAfter(pointStart, static_cast<uint64_t>(NextBlock) * K);
      work.EsN0 = esN0;
      NextBlock += work.Blocks;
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
    return;
  }
  if (done.Point != Point) {
    Dropped += done.Blocks;
    return;
  }
  for (int64_t b = 0; b < done.Blocks; ++b) {
    const int64_t block = done.Block + b;
    if (block >= KnownEnd) {
      Dropped += done.Blocks - b;
      break;
    }
    // A block committed already (an answer given twice) counts as dropped.
    if (block < CommitNext) {
      ++Dropped;
      continue;
    }
    const auto slot = static_cast<size_t>(block - CommitNext);
    if (slot >= DoneBlocks.size()) DoneBlocks.resize(slot + 1);
    if (!DoneBlocks[slot]) ++HeldBlocks;
    DoneBlocks[slot] = done.Counts[b];
    if (done.Counts[b].LDPCErr > 0) ErrorBlocks.insert(block);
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
