#include "random/PolarSkip.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

#include "random/RandomJump.h"

namespace {

// Stretches of the stream stepped side by side; their steps are independent, so they overlap.
constexpr int kLanes = 8;
// Attempts per lane in the widest stretch SeekDeviate counts at once; a power of kLanes.
constexpr int64_t kSeekLaneAttempts = 512;
// Stretches shorter than this per lane are passed one attempt at a time.
constexpr int64_t kMinLaneAttempts = 8;
// Attempts per lane whose state words are made before any of them is tested.
constexpr int64_t kBatchAttempts = 32;

using TLaneStates = std::array<TRandomState, kLanes>;
using TLaneCounts = std::array<int64_t, kLanes>;

// Lane l starts l * laneAttempts attempts after `start`.
TLaneStates SpreadLanes(TRandomState start, int64_t laneAttempts) {
  TLaneStates lanes;
  lanes[0] = start;
  for (size_t l = 1; l < lanes.size(); ++l) {
    lanes[l] = JumpUniforms(lanes[l - 1], 2 * static_cast<uint64_t>(laneAttempts));
  }
  return lanes;
}

// Passes `attempts` attempts on every lane and counts the accepted ones of each. The state words
// of a batch of attempts are made first and tested after, so that both loops run on vectors.
// On x86-64 it is also built for AVX2 and picked by the processor at load time; both builds do
// the same IEEE operations in the same order, so they count alike. (Not under ThreadSanitizer,
// whose run time is not ready when the load-time choice is made.)
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
TLaneCounts
PassLanes(TLaneStates& lanes, int64_t attempts) {
  std::array<uint32_t, kLanes> u;
  std::array<uint32_t, kLanes> v;
  for (int l = 0; l < kLanes; ++l) {
    u[l] = lanes[l].U;
    v[l] = lanes[l].V;
  }
  TLaneCounts accepted{};
  std::array<std::array<std::array<uint32_t, kLanes>, 2>, kBatchAttempts> words;
  for (int64_t done = 0; done < attempts; done += kBatchAttempts) {
    const int64_t batch = std::min<int64_t>(kBatchAttempts, attempts - done);
    for (int64_t a = 0; a < batch; ++a) {
      for (std::array<uint32_t, kLanes>& word : words[a]) {
        for (int l = 0; l < kLanes; ++l) word[l] = CRandom::NextUniformWord(u[l], v[l]);
      }
    }
    std::array<int32_t, kLanes> counts{};
    for (int64_t a = 0; a < batch; ++a) {
      for (int l = 0; l < kLanes; ++l) {
        const float u1 = CRandom::UniformValue(words[a][0][l], CRandom::kMask31);
        const float u2 = CRandom::UniformValue(words[a][1][l], CRandom::kMask31);
        counts[l] += CRandom::PolarPoint(u1, u2).Accepted() ? 1 : 0;
      }
    }
    for (int l = 0; l < kLanes; ++l) {
      accepted[l] += counts[l];
    }
  }
  for (int l = 0; l < kLanes; ++l) {
    lanes[l] = {u[l], v[l]};
  }
  return accepted;
}

}  // namespace

int64_t CountAcceptedPlain(TRandomState& state, int64_t attempts) {
  CRandom rng;
  rng.Init(0);
  rng.SetState(state);
  int64_t accepted = 0;
  for (int64_t a = 0; a < attempts; ++a) {
    const float u1 = rng.Uniform();
    const float u2 = rng.Uniform();
    float deviate;
    accepted += CRandom::PolarDeviate(u1, u2, deviate) ? 1 : 0;
  }
  state = rng.GetState();
  return accepted;
}

TAttemptPosition SeekDeviatePlain(TRandomState start, int64_t deviate) {
  assert(deviate >= 0);
  CRandom rng;
  rng.Init(0);
  rng.SetState(start);
  for (int64_t attempts = 0;; ++attempts) {
    const TRandomState before = rng.GetState();
    const float u1 = rng.Uniform();
    const float u2 = rng.Uniform();
    float value;
    if (CRandom::PolarDeviate(u1, u2, value) && deviate-- == 0) {
      return {before, attempts};
    }
  }
}

int64_t CountAccepted(TRandomState& state, int64_t attempts) {
  const int64_t laneAttempts = attempts / kLanes;
  int64_t accepted = 0;
  if (laneAttempts >= kMinLaneAttempts) {
    TLaneStates lanes = SpreadLanes(state, laneAttempts);
    for (int64_t count : PassLanes(lanes, laneAttempts)) {
      accepted += count;
    }
    state = lanes.back();
    attempts -= laneAttempts * kLanes;
  }
  return accepted + CountAcceptedPlain(state, attempts);
}

TAttemptPosition SeekDeviate(TRandomState start, int64_t deviate) {
  assert(deviate >= 0);
  TAttemptPosition position{start, 0};
  // Count lanes over a stretch; go past it if the deviate lies beyond, else narrow to its lane.
  for (int64_t laneAttempts = kSeekLaneAttempts; laneAttempts >= kMinLaneAttempts;) {
    const TLaneStates starts = SpreadLanes(position.State, laneAttempts);
    TLaneStates lanes = starts;
    const TLaneCounts accepted = PassLanes(lanes, laneAttempts);
    size_t l = 0;
    while (l < lanes.size() && accepted[l] <= deviate) {
      deviate -= accepted[l++];
    }
    if (l == lanes.size()) {
      position = {lanes.back(), position.Attempts + kLanes * laneAttempts};
    } else {
      position = {starts[l], position.Attempts + static_cast<int64_t>(l) * laneAttempts};
      laneAttempts /= kLanes;
    }
  }
  const TAttemptPosition rest = SeekDeviatePlain(position.State, deviate);
  return {rest.State, position.Attempts + rest.Attempts};
}
