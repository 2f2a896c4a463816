#pragma once

#include <cstdint>

// The driver's source of information bits: a 32-bit linear congruential generator whose state
// starts at 1 and runs on through the whole run; each value is bits 16..30 of the new state.
class TRand15 {
 public:
  static constexpr uint32_t kMultiplier = 214013u;
  static constexpr uint32_t kIncrement = 2531011u;

  int32_t Next() {
    State = State * kMultiplier + kIncrement;
    return static_cast<int32_t>((State >> 16) & 32767u);
  }
  uint32_t GetState() const { return State; }
  void SetState(uint32_t state) { State = state; }

  // Moves the state on by `draws` values as if Next were called that many times, in O(log draws).
  void Jump(uint64_t draws) { State = StateAfter(State, draws); }

  // The state `draws` values after `state`: the map x -> a*x + c composed with itself by squaring.
  static constexpr uint32_t StateAfter(uint32_t state, uint64_t draws) {
    uint32_t multiplier = kMultiplier;  // the map of 2^k draws, x -> multiplier*x + increment
    uint32_t increment = kIncrement;
    for (; draws != 0; draws >>= 1) {
      if ((draws & 1u) != 0) {
        state = state * multiplier + increment;
      }
      increment = increment * multiplier + increment;
      multiplier = multiplier * multiplier;
    }
    return state;
  }

 private:
  uint32_t State = 1;
};
