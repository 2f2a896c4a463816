#pragma once

#include <cstdint>

// A unit of work of the block loop, done by any worker thread of any process: counting the
// accepted attempts of a few chunks of the noise stream, or making and decoding one block from
// its number alone. Both are plain values, sent as they are between processes; neither carries
// the block's data.
struct TWork {
  // 64-bit, as every other field but the last two, so that the struct has no padding.
  enum TKind : int64_t { kCountChunks = 0, kMakeBlock = 1 };
  // Chunks counted by one kCountChunks: fewer messages per block between processes.
  static constexpr int32_t kChunksPerCount = 8;

  TKind Kind = kCountChunks;
  // kMakeBlock: the block's number within its point.
  int64_t Block = 0;
  // kMakeBlock: the point's sequence number in the run, so that a result that arrives after
  // its point has ended is recognised and dropped.
  int64_t Point = 0;
  // kCountChunks: the first of the kChunksPerCount chunks to count. kMakeBlock: the chunk in
  // which the block's noise starts.
  int64_t Chunk = 0;
  // kMakeBlock: the accepted attempts of that chunk that come before the block's first deviate.
  int64_t Skip = 0;
  // kMakeBlock: the information-bit generator's state before the block's first draw.
  uint32_t Rand15State = 0;
  // kMakeBlock: Es/N0 of the point, dB.
  float EsN0 = 0.0f;
};

// What a worker returns for a TWork.
struct TWorkDone {
  TWork::TKind Kind = TWork::kCountChunks;
  int64_t Block = 0;
  int64_t Point = 0;
  int64_t Chunk = 0;
  // kCountChunks: the accepted attempts of each chunk counted.
  int32_t Accepted[TWork::kChunksPerCount] = {};
  // kMakeBlock: channel bit errors and decoded information-bit errors of the block.
  int32_t ChErr = 0;
  int32_t LDPCErr = 0;
};

// Does TWork somewhere: in worker threads of this process, or in other processes. Work may be
// done in any order; every TWork submitted is returned exactly once by Receive.
class TWorkExecutor {
 public:
  virtual ~TWorkExecutor() = default;
  // How many TWork may be outstanding at once to keep every worker busy.
  virtual int32_t Capacity() const = 0;
  virtual void Submit(const TWork& work) = 0;
  // Waits for the next TWork done.
  virtual TWorkDone Receive() = 0;
};
