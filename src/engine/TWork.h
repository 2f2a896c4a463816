#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// A unit of work of the block loop, done by any worker thread of any process: counting the
// accepted attempts of a few chunks of the noise stream, or making and decoding a run of
// consecutive blocks from the number of the first alone. Both are plain values, sent as they are
// between processes; neither carries the blocks' data.
struct TWork {
  // 64-bit, as every other field but the last two, so that the struct has no padding.
  enum TKind : int64_t { kCountChunks = 0, kMakeBlocks = 1 };
  // Chunks counted by one kCountChunks: the chunks of about six blocks.
  static constexpr int32_t kChunksPerCount = 32;
  // The longest run of blocks one TWork holds.
  static constexpr int32_t kMaxRunBlocks = 64;

  TKind Kind = kCountChunks;
  // Set by the executor that hands the work out, to match its result and its copies.
  int64_t Id = 0;
  // kMakeBlocks: the number of the run's first block within its point, and the run's length.
  int64_t Block = 0;
  int64_t Blocks = 0;
  // kMakeBlocks: the point's sequence number in the run, so that a result that arrives after
  // its point has ended is recognised and dropped.
  int64_t Point = 0;
  // kCountChunks: the first of the kChunksPerCount chunks to count. kMakeBlocks: the chunk in
  // which the first block's noise starts.
  int64_t Chunk = 0;
  // kMakeBlocks: the accepted attempts of that chunk that come before the first block's first
  // deviate.
  int64_t Skip = 0;
  // kMakeBlocks: the information-bit generator's state before the first block's first draw.
  uint32_t Rand15State = 0;
  // kMakeBlocks: Es/N0 of the point, dB.
  float EsN0 = 0.0f;
};

// The two counts of one block: channel bit errors and decoded information-bit errors.
struct TBlockCounts {
  int32_t ChErr = 0;
  int32_t LDPCErr = 0;
};

// What a worker returns for a TWork.
struct TWorkDone {
  TWork::TKind Kind = TWork::kCountChunks;
  int64_t Id = 0;
  int64_t Block = 0;
  // kMakeBlocks: blocks done, the first Blocks entries of Counts.
  int64_t Blocks = 0;
  // 1 when the work was cancelled before a worker started it, and nothing was done.
  int64_t Dropped = 0;
  int64_t Point = 0;
  int64_t Chunk = 0;
  // Time the worker thread spent on the work, nanoseconds: the executor's measure of its speed.
  int64_t Nanoseconds = 0;
  // kCountChunks: the accepted attempts of each chunk counted.
  int32_t Accepted[TWork::kChunksPerCount] = {};
  TBlockCounts Counts[TWork::kMaxRunBlocks] = {};
};

// The answer to `work` before any of it is done: the fields that name the work.
inline TWorkDone AnswerTo(const TWork& work) {
  TWorkDone done;
  done.Kind = work.Kind;
  done.Id = work.Id;
  done.Block = work.Block;
  done.Point = work.Point;
  done.Chunk = work.Chunk;
  return done;
}

// The answer to `work` cancelled before a worker started it.
inline TWorkDone DroppedAnswerTo(const TWork& work) {
  TWorkDone done = AnswerTo(work);
  done.Dropped = 1;
  return done;
}

// Does TWork somewhere: in worker threads of this process, or in other processes. Work may be
// done in any order; every TWork submitted and not cancelled is returned exactly once by Receive.
class TWorkExecutor {
 public:
  virtual ~TWorkExecutor() = default;
  // How many TWork may be outstanding at once to keep every worker busy.
  virtual int32_t Capacity() const = 0;
  // The length of the run of blocks the next TWork should have, from the measured speed of the
  // worker that would take it; 0 when no worker has room for more.
  virtual int64_t Room() = 0;
  virtual void Submit(const TWork& work) = 0;
  // Waits for the next TWork done.
  virtual TWorkDone Receive() = 0;
  // Drops the runs of blocks of `point` that start at `fromBlock` or later, as far as it can
  // still save their work, and returns how many TWork Receive will therefore not return.
  virtual int32_t Cancel(int64_t point, int64_t fromBlock) = 0;
};
