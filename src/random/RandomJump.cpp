#include "random/RandomJump.h"

#include <array>
#include <bit>
#include <cassert>

namespace {

constexpr int kUBits = std::popcount(CRandom::kMask21);
constexpr int kStateBits = kUBits + std::popcount(CRandom::kMask31);
constexpr int kPowers = 64;  // one per bit of a jump's length

// The state as a bit vector: U in bits 0..20, V in bits 21..51. The bits of U above the 21st
// never reach a step.
uint64_t Pack(TRandomState state) {
  assert(state.V <= CRandom::kMask31);
  return static_cast<uint64_t>(state.U & CRandom::kMask21) |
         (static_cast<uint64_t>(state.V) << kUBits);
}

TRandomState Unpack(uint64_t bits) {
  return {static_cast<uint32_t>(bits) & CRandom::kMask21, static_cast<uint32_t>(bits >> kUBits)};
}

// A linear map of the state bits over GF(2).
class TStateMatrix {
 public:
  // The map of one Uniform call, made by stepping each state bit alone.
  static TStateMatrix OneUniform() {
    TStateMatrix map;
    for (int i = 0; i < kStateBits; ++i) {
      TRandomState state = Unpack(uint64_t{1} << i);
      for (int step = 0; step < CRandom::kStepsPerUniform; ++step) {
        CRandom::Step(state.U, state.V, CRandom::kMask21, CRandom::kMask31);
      }
      map.Columns[i] = Pack(state);
    }
    return map;
  }

  uint64_t Apply(uint64_t bits) const {
    uint64_t image = 0;
    for (int i = 0; i < kStateBits; ++i) {
      image ^= Columns[i] & (uint64_t{0} - ((bits >> i) & 1u));
    }
    return image;
  }

  TStateMatrix Squared() const {
    TStateMatrix square;
    for (int i = 0; i < kStateBits; ++i) {
      square.Columns[i] = Apply(Columns[i]);
    }
    return square;
  }

 private:
  std::array<uint64_t, kStateBits> Columns{};  // column i is the image of state bit i
};

// The map of 2^k Uniform calls at k.
const std::array<TStateMatrix, kPowers>& UniformPowers() {
  static const std::array<TStateMatrix, kPowers> powers = [] {
    std::array<TStateMatrix, kPowers> table;
    table[0] = TStateMatrix::OneUniform();
    for (int k = 1; k < kPowers; ++k) {
      table[k] = table[k - 1].Squared();
    }
    return table;
  }();
  return powers;
}

}  // namespace

TRandomState JumpUniforms(TRandomState state, uint64_t uniforms) {
  if (uniforms == 0) {
    return state;
  }
  const std::array<TStateMatrix, kPowers>& powers = UniformPowers();
  uint64_t bits = Pack(state);
  for (int k = 0; uniforms != 0; ++k, uniforms >>= 1) {
    if ((uniforms & 1u) != 0) {
      bits = powers[k].Apply(bits);
    }
  }
  return Unpack(bits);
}
