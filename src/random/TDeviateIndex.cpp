#include "random/TDeviateIndex.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "random/PolarSkip.h"
#include "random/RandomJump.h"

namespace {

// The share of attempts accepted: the unit circle's area over its bounding square's.
constexpr double kMeanAcceptance = std::numbers::pi / 4;

// Accepted attempts of the chunks before `chunk`, one past the last known at most.
int64_t AcceptedBefore(const std::vector<int64_t>& acceptedThrough, int64_t chunk) {
  return chunk == 0 ? 0 : acceptedThrough[chunk - 1];
}

}  // namespace

TRandomState TDeviateIndex::ChunkStart(int64_t chunk) const {
  CRandom rng;
  rng.Init(Seed);
  return JumpUniforms(rng.GetState(), 2 * static_cast<uint64_t>(kChunkAttempts * chunk));
}

int64_t TDeviateIndex::ChunkAccepted(int64_t chunk) const {
  TRandomState state = ChunkStart(chunk);
  return CountAccepted(state, kChunkAttempts);
}

void TDeviateIndex::AppendChunk(int64_t accepted) {
  AcceptedThrough.push_back((AcceptedThrough.empty() ? 0 : AcceptedThrough.back()) + accepted);
}

int64_t TDeviateIndex::ChunksNeeded(int64_t deviate) const {
  if (const auto location = Locate(deviate)) {
    return location->Chunk + 1;
  }
  const int64_t missing = deviate + 1 - AcceptedBefore(AcceptedThrough, KnownChunks());
  return KnownChunks() + static_cast<int64_t>(std::ceil(static_cast<double>(missing) /
                                                        (kChunkAttempts * kMeanAcceptance)));
}

std::optional<TDeviateIndex::TLocation> TDeviateIndex::Locate(int64_t deviate) const {
  const int64_t chunk = std::upper_bound(AcceptedThrough.begin(), AcceptedThrough.end(), deviate) -
                        AcceptedThrough.begin();
  if (chunk == KnownChunks()) {
    return std::nullopt;
  }
  return TLocation{chunk, deviate - AcceptedBefore(AcceptedThrough, chunk)};
}

TRandomState TDeviateIndex::StateAtDeviate(int64_t deviate) const {
  const TLocation location = Locate(deviate).value_or(
      TLocation{KnownChunks(), deviate - AcceptedBefore(AcceptedThrough, KnownChunks())});
  return SeekDeviate(ChunkStart(location.Chunk), location.Skip).State;
}
