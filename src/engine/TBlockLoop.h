#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/TEngineOptions.h"
#include "engine/TPointCounters.h"
#include "engine/TWork.h"
#include "random/TDeviateIndex.h"
#include "random/TRand15.h"

class CChannel;
class TLDPCBlockDecoder;

// When a point ends: before a block once `Volume` information bits are simulated, or right after
// the block that brings the block errors to `MaxBlockErr`.
struct TPointRules {
  int64_t Volume = 0;
  int32_t MaxBlockErr = 0;
};

// The block loop of one point: draws information bits, encodes, transmits, counts channel
// errors on the negated LLRs, decodes and counts decoded errors, block after block, until the
// volume of information bits is reached or the block errors reach maxBlockErr.
//
// Without an executor this is done in order on the calling thread with the plain decoder: the
// reference. With one, the calling thread coordinates: it hands out runs of consecutive blocks,
// and any worker makes a run starting at block b by itself (the information bits from the
// generator jumped b * K draws on from the point's start, the noise from where deviate b * N of
// the noise stream starts, both going on from block to block) and decodes it. Where the noise of a
// block starts is found from the accepted attempts of the stream's chunks, which the workers count
// too, once per run: every point has the same noise stream. Results are committed strictly in block
// order, where the stop rules and progress reports apply exactly as in the sequential loop; blocks
// done past a stop are dropped, and the next point starts from the generator state after the last
// committed block. Every count thus equals the sequential loop's. Once the blocks done show where
// the point ends at the latest (the block that brings the known block errors to maxBlockErr),
// nothing past it is handed out and the runs past it not yet started are cancelled. The
// coordinator's work per block is a few integer operations.
class TBlockLoop {
 public:
  // Called with the point's counters after every committed block.
  using TCommitted = std::function<void(const TPointCounters&)>;

  // `kst` seeds the noise stream of every point.
  TBlockLoop(const TPointRules& rules, int32_t kst, TLDPCBlockDecoder& code,
             const TEngineOptions& options);
  ~TBlockLoop();
  TBlockLoop(const TBlockLoop&) = delete;
  TBlockLoop& operator=(const TBlockLoop&) = delete;

  void SetChannel(CChannel* channel) { Channel = channel; }
  // Runs the blocks of one point with the channel's current noise level, telling `committed` of
  // every block in block order, and returns the point's counters. A point resumed after
  // `start.Blocks` blocks goes on from the next block with those counters (the information-bit
  // generator set to the point's start first).
  TPointCounters RunPoint(const TCommitted& committed,
                          const TPointCounters& start = TPointCounters{});

  uint32_t GetRand15State() const { return Rand15.GetState(); }
  void SetRand15State(uint32_t state) { Rand15.SetState(state); }
  // Blocks decoded by workers whose counts were dropped because their point had ended before
  // them: the work an early stop wastes.
  int64_t DroppedBlocks() const { return Dropped; }

 private:
  TPointCounters RunSequential(int64_t limit, TPointCounters counters, const TCommitted& committed);
  TPointCounters RunDistributed(int64_t limit, TPointCounters counters,
                                const TCommitted& committed);
  // Adds one block's counts; returns true when the point is to end.
  bool Commit(int32_t chErr, int32_t ldpcErr, TPointCounters& counters,
              const TCommitted& committed) const;
  // Hands out what the executor may take: chunk counts the next blocks need, then runs of blocks
  // whose noise start is known, up to block `end` (excluded), shorter as `likelyEnd` nears.
  void HandOut(int64_t end, int64_t likelyEnd, float esN0, uint32_t pointStart);
  // Where the point will likely end at the block error rate seen so far (`end` at most).
  int64_t LikelyEnd(int64_t end, const TPointCounters& counters) const;
  void Take(const TWorkDone& done);
  // The block after which the point ends at the latest, from the block errors known so far;
  // `limit` when they do not tell. Cancels the runs past it.
  int64_t EndFromKnownErrors(int64_t limit, const TPointCounters& counters);

  const TPointRules Rules;
  TLDPCBlockDecoder& Code;
  CChannel* Channel = nullptr;
  TRand15 Rand15;
  const int32_t K;
  const int32_t N;

  // The plain loop's block (empty when the work goes to an executor).
  std::vector<int32_t> InfoBits;
  std::vector<int32_t> CodeBits;
  std::vector<int32_t> DecodedBits;
  std::vector<float> Llrs;

  // The distributed loop: the noise stream's chunk counts known so far, in order (a window that
  // moves on during a long point, so that its memory stays bounded), and those that arrived ahead
  // of their turn; the blocks of the current point done and not yet committed.
  TDeviateIndex NoiseChunks;
  std::map<int64_t, TWorkDone> EarlyChunks;  // by first chunk
  int64_t ChunksRequested = 0;
  // Entry i holds the counts of block CommitNext + i once it is done: a window that moves on as
  // blocks are committed, without an allocation per block. HeldBlocks counts the entries held.
  std::deque<std::optional<TBlockCounts>> DoneBlocks;
  int64_t CommitNext = 0;
  int64_t HeldBlocks = 0;
  // The blocks done and not yet committed with decoded errors.
  std::set<int64_t> ErrorBlocks;
  int64_t Point = 0;
  int32_t Outstanding = 0;
  int64_t NextBlock = 0;
  // The end of the point last derived from the known block errors.
  int64_t KnownEnd = 0;
  int64_t Dropped = 0;
  std::unique_ptr<TWorkExecutor> Executor;
};
