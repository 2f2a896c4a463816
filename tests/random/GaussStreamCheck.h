#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>

#include "random/CRandom.h"
#include "random/PolarSkip.h"

inline void PrintTo(const TRandomState& state, std::ostream* out) {
  *out << "{U " << state.U << ", V " << state.V << "}";
}

inline void PrintTo(const TAttemptPosition& position, std::ostream* out) {
  PrintTo(position.State, out);
  *out << " after " << position.Attempts << " attempts";
}

namespace gauss_stream {

constexpr int64_t kCodeBits = 64800;  // deviates per block
// The seeds the channel may pass, bit for bit from its signed kst.
constexpr std::array<uint32_t, 3> kSeeds = {0u, 12345u, static_cast<uint32_t>(-1)};

inline TRandomState InitState(uint32_t seed) {
  CRandom rng;
  rng.Init(seed);
  return rng.GetState();
}

// Whether `state` is where the attempt that yields the next deviate of `gauss` starts: its first
// attempt is accepted and gives that deviate, leaving the generator where `gauss` is left.
inline testing::AssertionResult StartsNextDeviate(TRandomState state, const CRandom& gauss) {
  CRandom fromState;
  fromState.Init(0);
  fromState.SetState(state);
  const float u1 = fromState.Uniform();
  const float u2 = fromState.Uniform();
  float deviate = 0.0f;
  if (!CRandom::PolarDeviate(u1, u2, deviate)) {
    return testing::AssertionFailure() << "the first attempt is rejected";
  }
  CRandom next = gauss;
  const float expected = next.Gauss();
  if (deviate != expected || fromState.GetState() != next.GetState()) {
    return testing::AssertionFailure() << "deviate " << deviate << " instead of " << expected;
  }
  return testing::AssertionSuccess();
}

}  // namespace gauss_stream
