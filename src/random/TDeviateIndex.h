#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "random/CRandom.h"

// Finds where deviate d of a seed's Gaussian stream starts without drawing the d deviates
// before it. The attempts of the stream are cut into chunks of kChunkAttempts; the number of
// accepted attempts of each chunk is a pure function of the seed and the chunk, so worker
// threads can count chunks in any order. The table holds the counts of the leading chunks in
// order and answers from them with a prefix sum and a skip pass inside one chunk. The stream,
// and so the table, is the same at every point of a run with the same seed.
//
// ChunkStart and ChunkAccepted may be called from any thread at once; AppendChunk must not run
// beside any other call on the same table.
class TDeviateIndex {
 public:
  // Attempts per chunk: large enough that the jump to a chunk costs about 1% of counting it and
  // the table stays small (8 bytes per about 12,900 deviates, 40 per block), small enough that
  // the skip pass inside one chunk, which the block loop pays for every block, costs about 1% of
  // drawing the block's deviates.
  static constexpr int64_t kChunkAttempts = 16384;

  explicit TDeviateIndex(uint32_t seed) : Seed(seed) {}

  // The generator state at the first attempt of the chunk: Init(seed), then 2 * kChunkAttempts
  // * chunk uniform values.
  TRandomState ChunkStart(int64_t chunk) const;
  // Accepted attempts of the chunk.
  int64_t ChunkAccepted(int64_t chunk) const;

  // Stores the count of chunk KnownChunks(), as ChunkAccepted gives it.
  void AppendChunk(int64_t accepted);
  int64_t KnownChunks() const { return static_cast<int64_t>(AcceptedThrough.size()); }
  // How many leading chunks StateAtDeviate(deviate) needs: exact when the known chunks hold
  // the deviate, otherwise more than are known, estimated from the mean acceptance rate.
  int64_t ChunksNeeded(int64_t deviate) const;
  // Where a deviate lies: its chunk, and the deviates of that chunk that come before it.
  struct TLocation {
    int64_t Chunk = 0;
    int64_t Skip = 0;
  };
  // The deviate's location when the known chunks hold it; nothing otherwise. A generator set to
  // ChunkStart(Chunk) and moved on by SeekDeviate(…, Skip) returns the deviate next.
  std::optional<TLocation> Locate(int64_t deviate) const;
  // The state just before the attempt that yields the deviate: a generator set to it returns
  // that deviate from its next Gauss call. Past the known chunks it seeks on from the first
  // unknown one, which costs a skip pass over every attempt in between.
  TRandomState StateAtDeviate(int64_t deviate) const;

 private:
  uint32_t Seed;
  std::vector<int64_t> AcceptedThrough;  // accepted attempts of chunks 0..j, at j
};
