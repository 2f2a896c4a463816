/*
 * Places a deviate of a seed's Gaussian stream by combining a table of per-chunk accepted counts
 * with jumps and skip passes. ChunkStart jumps a generator from Init(seed), and ChunkAccepted
 * counts one chunk's accepted attempts from there. AppendChunk extends the running sums that
 * AcceptedBefore and Locate search. Forget and StartAt move the window, and the counts before it
 * survive only as AcceptedBeforeFirst. StateAtDeviate picks a chunk and a skip inside it, then
 * seeks from that chunk's start.
 */
#include "random/TDeviateIndex.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "random/PolarSkip.h"
#include "random/RandomJump.h"

namespace {

// The share of attempts accepted: the unit circle's area over its bounding square's.
constexpr double kMeanAcceptance = std::numbers::pi / 4;

}  // namespace

TRandomState TDeviateIndex::ChunkStart(int64_t chunk) const {
  CRandom rng;
  rng.Init(Seed);
  // Each attempt takes two Uniform calls, so chunk c starts 2 * 16384 * c uniforms in; chunk 3,
  // for example, starts at 98,304.
  return JumpUniforms(rng.GetState(), 2 * static_cast<uint64_t>(kChunkAttempts * chunk));
}

int64_t TDeviateIndex::ChunkAccepted(int64_t chunk) const {
  TRandomState state = ChunkStart(chunk);
  return CountAccepted(state, kChunkAttempts);
}

int64_t TDeviateIndex::AcceptedBefore(int64_t chunk) const {
  // AcceptedThrough[j] holds the sum through chunk First + j, so chunk First reads the saved sum
  // instead; with First 10, chunk 12 reads index 1, the sum through chunk 11.
  return chunk == First ? AcceptedBeforeFirst : AcceptedThrough[chunk - 1 - First];
}

void TDeviateIndex::AppendChunk(int64_t accepted) {
  // The new entry is a running sum, so counts must be appended in chunk order, each for chunk
  // KnownChunks().
  AcceptedThrough.push_back(AcceptedBefore(KnownChunks()) + accepted);
}

void TDeviateIndex::Forget(int64_t chunk) {
  // Returns while fewer than KeptChunks counts precede `chunk`, which includes any `chunk` at or
  // before First.
  if (chunk - First < KeptChunks) return;
  // Read before the erase, while `chunk` still indexes the held sums.
  AcceptedBeforeFirst = AcceptedBefore(chunk);
  AcceptedThrough.erase(AcceptedThrough.begin(), AcceptedThrough.begin() + (chunk - First));
  First = chunk;
}

void TDeviateIndex::StartAt(int64_t chunk, int64_t acceptedBefore) {
  AcceptedThrough.clear();
  First = chunk;
  AcceptedBeforeFirst = acceptedBefore;
}

int64_t TDeviateIndex::ChunksNeeded(int64_t deviate) const {
  if (const auto location = Locate(deviate)) {
    return location->Chunk + 1;
  }
  const int64_t missing = deviate + 1 - AcceptedBefore(KnownChunks());
  // With about 16384 * pi/4 = 12,868 accepted per chunk, 20,000 missing deviates ask for
  // ceil(1.55) = 2 chunks past the known ones.
  return KnownChunks() + static_cast<int64_t>(std::ceil(static_cast<double>(missing) /
                                                        (kChunkAttempts * kMeanAcceptance)));
}

std::optional<TDeviateIndex::TLocation> TDeviateIndex::Locate(int64_t deviate) const {
  if (deviate < AcceptedBeforeFirst) return std::nullopt;
  // upper_bound finds the first chunk whose running sum exceeds the deviate, which is the chunk
  // holding it. With sums {12900, 25800} from First 0, deviate 12900 lands in chunk 1 with skip 0.
  const int64_t chunk =
      First + (std::upper_bound(AcceptedThrough.begin(), AcceptedThrough.end(), deviate) -
               AcceptedThrough.begin());
  // No held sum exceeds the deviate, so it lies past the known chunks.
  if (chunk == KnownChunks()) {
    return std::nullopt;
  }
  return TLocation{chunk, deviate - AcceptedBefore(chunk)};
}

TRandomState TDeviateIndex::StateAtDeviate(int64_t deviate) const {
  // The default serves deviates before the window: seek from chunk 0, the stream's start.
  TLocation location{0, deviate};
  if (const auto known = Locate(deviate)) {
    location = *known;
  } else if (deviate >= AcceptedBeforeFirst) {
    // Seeks on from the first unknown chunk, skipping only the deviates not yet counted.
    location = {KnownChunks(), deviate - AcceptedBefore(KnownChunks())};
  }
  return SeekDeviate(ChunkStart(location.Chunk), location.Skip).State;
}
