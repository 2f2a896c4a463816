#pragma once

#include <cstdint>

#include "random/CRandom.h"

// Skip passes over the attempts of CRandom::Gauss: each attempt draws two uniform values and is
// accepted or drawn again; these passes count and find accepted attempts without making
// deviates. Each comes as a plain reference on CRandom itself and as a fast pass that steps
// several stretches of the stream at once, equal to it bit for bit.

// A place in the attempt stream: the generator state there and the attempts passed to reach it.
struct TAttemptPosition {
  TRandomState State;
  int64_t Attempts = 0;
  bool operator==(const TAttemptPosition&) const = default;
};

// Counts the accepted attempts among the next `attempts` from `state` and moves `state` past them.
int64_t CountAcceptedPlain(TRandomState& state, int64_t attempts);
int64_t CountAccepted(TRandomState& state, int64_t attempts);

// The position just before the attempt that yields the deviate with index `deviate` (from 0)
// after `start`: a generator set to its state returns that deviate from its next Gauss call.
TAttemptPosition SeekDeviatePlain(TRandomState start, int64_t deviate);
TAttemptPosition SeekDeviate(TRandomState start, int64_t deviate);
