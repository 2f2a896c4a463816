#pragma once

#include <cstdint>

// Seedable uniform generator (two-word shift/xor state) and polar-method Gaussian deviates.
class CRandom {
 public:
  CRandom() = default;

  // Seeds the state; only the low 21 bits of the seed reach it. Restarts the sequence.
  void Init(uint32_t seed);
  // Advances the state by six steps and returns V / (2^31 - 1), in [0, 1].
  float Uniform();
  // Standard normal deviate; draws pairs of uniform values until one is accepted.
  float Gauss();

  // One attempt of the polar method on the uniform values u1, u2: true and the deviate in
  // `deviate` if the pair is accepted, false (deviate untouched) if it must be drawn again.
  static bool PolarDeviate(float u1, float u2, float& deviate);

  uint32_t GetU() const { return U; }
  uint32_t GetV() const { return V; }

 private:
  uint32_t Mask21 = 0;
  uint32_t Mask31 = 0;
  uint32_t U = 0;
  uint32_t V = 0;
  uint32_t Mask10 = 0;
  uint32_t Mask15 = 0;
};
