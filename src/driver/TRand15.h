#pragma once

#include <cstdint>

// The driver's source of information bits: a 32-bit linear congruential generator whose state
// starts at 1 and runs on through the whole run; each value is bits 16..30 of the new state.
class TRand15 {
 public:
  int32_t Next() {
    State = State * 214013u + 2531011u;
    return static_cast<int32_t>((State >> 16) & 32767u);
  }
  uint32_t GetState() const { return State; }
  void SetState(uint32_t state) { State = state; }

 private:
  uint32_t State = 1;
};
