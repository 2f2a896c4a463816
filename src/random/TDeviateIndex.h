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
// The table holds a window of chunks: the counts before its first chunk are kept as one sum.
// Forget moves the window on once it holds kKeptChunks, so its memory stays bounded however far
// the stream is read; StartAt opens a window anywhere.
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
  // Chunks a window holds before Forget drops any: 2 MB, the chunks of about 52,000 blocks of
  // 64,800 deviates, so that the points of most runs reuse the counts of the first.
  static constexpr int64_t kKeptChunks = int64_t{1} << 18;

  // `keptChunks`: the chunks a window holds before Forget drops any (tests make it small).
  explicit TDeviateIndex(uint32_t seed, int64_t keptChunks = kKeptChunks)
      : Seed(seed), KeptChunks(keptChunks) {}

  // The generator state at the first attempt of the chunk: Init(seed), then 2 * kChunkAttempts
  // * chunk uniform values.
  TRandomState ChunkStart(int64_t chunk) const;
  // Accepted attempts of the chunk.
  int64_t ChunkAccepted(int64_t chunk) const;

  // Stores the count of chunk KnownChunks(), as ChunkAccepted gives it.
  void AppendChunk(int64_t accepted);
  // One past the last chunk whose count is held.
  int64_t KnownChunks() const { return First + static_cast<int64_t>(AcceptedThrough.size()); }
  // The first chunk whose count is held.
  int64_t FirstChunk() const { return First; }
  // Drops the counts before `chunk` once the window holds its kept chunks before it.
  void Forget(int64_t chunk);
  // Drops every count held and opens the window at `chunk`, before which the stream has
  // `acceptedBefore` accepted attempts (0 and 0: the stream's start).
  void StartAt(int64_t chunk, int64_t acceptedBefore);
  // How many leading chunks StateAtDeviate(deviate) needs: exact when the known chunks hold
  // the deviate, otherwise more than are known, estimated from the mean acceptance rate.
  int64_t ChunksNeeded(int64_t deviate) const;
  // Where a deviate lies: its chunk, and the deviates of that chunk that come before it.
  struct TLocation {
    int64_t Chunk = 0;
    int64_t Skip = 0;
  };
  // The deviate's location when the window holds it; nothing otherwise. A generator set to
  // ChunkStart(Chunk) and moved on by SeekDeviate(…, Skip) returns the deviate next.
  std::optional<TLocation> Locate(int64_t deviate) const;
  // The state just before the attempt that yields the deviate: a generator set to it returns
  // that deviate from its next Gauss call. Past the known chunks it seeks on from the first
  // unknown one, and before the window from the stream's start, which costs a skip pass over
  // every attempt in between.
  TRandomState StateAtDeviate(int64_t deviate) const;

 private:
  // Accepted attempts of the chunks before `chunk`, for a chunk from First to KnownChunks().
  int64_t AcceptedBefore(int64_t chunk) const;

  uint32_t Seed;
  int64_t KeptChunks;
  int64_t First = 0;
  int64_t AcceptedBeforeFirst = 0;
  std::vector<int64_t> AcceptedThrough;  // accepted attempts of chunks 0..First + j, at j
};
