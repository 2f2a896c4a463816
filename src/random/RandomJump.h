#pragma once

#include <cstdint>

#include "random/CRandom.h"

// The state `uniforms` Uniform calls after `state`, in O(log uniforms): CRandom's step is linear
// over GF(2) on its 52 state bits (21 of U, 31 of V), so a run of steps is a 52x52 bit matrix,
// and a jump applies the precomputed powers 2^k of the one-uniform matrix for the bits of
// `uniforms`. V must be below 2^31, as in every state of an initialised generator.
TRandomState JumpUniforms(TRandomState state, uint64_t uniforms);
