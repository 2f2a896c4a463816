#pragma once

#include <cstdint>

// The two state words of CRandom as they are stored.
struct TRandomState {
  uint32_t U = 0;
  uint32_t V = 0;
  bool operator==(const TRandomState&) const = default;
};

// Seedable uniform generator (two-word shift/xor state) and polar-method Gaussian deviates.
class CRandom {
 public:
  static constexpr uint32_t kMask21 = 2097151u;
  static constexpr uint32_t kMask31 = 2147483647u;
  static constexpr uint32_t kSeedV = 7799u;
  static constexpr int kStepsPerUniform = 6;

  CRandom() = default;

  // Seeds the state; only the low 21 bits of the seed reach it. Restarts the sequence.
  void Init(uint32_t seed);
  // Advances the state by six steps and returns V / (2^31 - 1), in [0, 1].
  float Uniform();
  // Standard normal deviate; draws pairs of uniform values until one is accepted.
  float Gauss();

  // What one polar-method attempt makes of its uniform values, each rounded to float as stored:
  // x1 = 2 u1 - 1, x2 = 2 u2 - 1 and s = x1^2 + x2^2. Gauss and the skip passes share it.
  struct TPolarPoint {
    float X1;
    float S;
    // An attempt yields a deviate only inside the unit circle and away from its centre.
    bool Accepted() const { return !(S > 1.0f || S == 0.0f); }
  };
  static TPolarPoint PolarPoint(float u1, float u2) {
    const float x1 = static_cast<float>(2.0 * u1 - 1.0);
    const float x2 = static_cast<float>(2.0 * u2 - 1.0);
    return {x1, static_cast<float>(static_cast<double>(x1) * x1 + static_cast<double>(x2) * x2)};
  }

  // One attempt of the polar method on the uniform values u1, u2: true and the deviate in
  // `deviate` if the pair is accepted, false (deviate untouched) if it must be drawn again.
  static bool PolarDeviate(float u1, float u2, float& deviate);
  // The deviate of an accepted point: x1 sqrt(-2 log(s) / s), log(s) rounded to float.
  static float DeviateOf(TPolarPoint point);

  // One step of the shift/xor recurrence with the given masks.
  static void Step(uint32_t& u, uint32_t& v, uint32_t mask21, uint32_t mask31) {
    const uint32_t nextU = mask21 & v;
    const uint32_t nextV = mask31 & ((v >> 21) ^ ((u ^ v) << 10));
    u = nextU;
    v = nextV;
  }
  // Advances the state words u, v (as Init sets the masks) by one uniform value's steps; returns
  // the word v that Uniform turns into its value.
  static uint32_t NextUniformWord(uint32_t& u, uint32_t& v) {
    uint32_t nextU = u;
    uint32_t nextV = v;
    for (int step = 0; step < kStepsPerUniform; ++step) Step(nextU, nextV, kMask21, kMask31);
    u = nextU;
    v = nextV;
    return nextV;
  }
  // The uniform value returned for the state word v.
  static float UniformValue(uint32_t v, uint32_t mask31) {
    return static_cast<float>(static_cast<double>(v) / static_cast<double>(mask31));
  }

  uint32_t GetU() const { return U; }
  uint32_t GetV() const { return V; }
  TRandomState GetState() const { return {U, V}; }
  // Sets the two state words, as left by Uniform or by Init; the masks stay as Init set them.
  void SetState(TRandomState state) {
    U = state.U;
    V = state.V;
  }
  // Moves an initialised generator on by `uniforms` values as if Uniform were called that many
  // times, in O(log uniforms).
  void Jump(uint64_t uniforms);

 private:
  uint32_t Mask21 = 0;
  uint32_t Mask31 = 0;
  uint32_t U = 0;
  uint32_t V = 0;
};
