#include "random/CRandom.h"

#include <cmath>

void CRandom::Init(uint32_t seed) {
  Mask21 = 2097151u;
  Mask31 = 2147483647u;
  U = seed;
  V = 7799u;
  Mask10 = 1023u;
  Mask15 = 32767u;
}

float CRandom::Uniform() {
  uint32_t u = U;
  uint32_t v = V;
  for (int step = 0; step < 6; ++step) {
    const uint32_t nextU = Mask21 & v;
    const uint32_t nextV = Mask31 & ((v >> 21) ^ ((u ^ v) << 10));
    u = nextU;
    v = nextV;
  }
  U = u;
  V = v;
  return static_cast<float>(static_cast<double>(V) / static_cast<double>(Mask31));
}

bool CRandom::PolarDeviate(float u1, float u2, float& deviate) {
  const float x1 = static_cast<float>(2.0 * u1 - 1.0);
  const float x2 = static_cast<float>(2.0 * u2 - 1.0);
  const float s = static_cast<float>(static_cast<double>(x1) * x1 + static_cast<double>(x2) * x2);
  if (s > 1.0f || s == 0.0f) {
    return false;
  }
  const float logS = static_cast<float>(std::log(static_cast<double>(s)));
  deviate = static_cast<float>(x1 * std::sqrt((-2.0 * logS) / s));
  return true;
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
