/*
 * Init sets the masks and state words; Uniform applies six shift/xor steps and scales the new V;
 * Gauss repeats polar-method attempts on pairs of uniforms until one is accepted; Jump skips ahead
 * through JumpUniforms. Uniform uses the masks from Init, so Init comes first.
 */
#include "random/CRandom.h"

#include <cmath>

#include "random/RandomJump.h"

void CRandom::Init(uint32_t seed) {
  Mask21 = kMask21;
  Mask31 = kMask31;
  U = seed;
  V = kSeedV;
}

float CRandom::Uniform() {
  uint32_t u = U;
  uint32_t v = V;
  for (int step = 0; step < kStepsPerUniform; ++step) {
    Step(u, v, Mask21, Mask31);
  }
  U = u;
  V = v;
  return UniformValue(V, Mask31);
}

bool CRandom::PolarDeviate(float u1, float u2, float& deviate) {
  const TPolarPoint point = PolarPoint(u1, u2);
  if (!point.Accepted()) {
    return false;
  }
  deviate = DeviateOf(point);
  return true;
}

float CRandom::DeviateOf(TPolarPoint point) {
  // The vector DeviatesOf also rounds log(s) to float, which keeps the two sets of deviates
  // bit-identical.
  const float logS = static_cast<float>(std::log(static_cast<double>(point.S)));
  return static_cast<float>(point.X1 * std::sqrt((-2.0 * logS) / point.S));
}

float CRandom::Gauss() {
  float deviate;
  for (;;) {
    const float u1 = Uniform();
    const float u2 = Uniform();
    if (PolarDeviate(u1, u2, deviate)) {
      return deviate;
    }
  }
}

void CRandom::Jump(uint64_t uniforms) {
  SetState(JumpUniforms(GetState(), uniforms));
}
