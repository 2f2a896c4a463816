#pragma once

#include <cstdint>

// Eight checks of one degree decoded side by side, one check per lane: group g has Degree[g]
// slots; the bit of slot j, lane l at Bit[Start[g] + j * SlotStride + l], and its message at the
// same offset of the groups' messages. Bit j of Consecutive[g] is set where the bits of slot j
// are consecutive (the bit of lane l is that of lane 0 plus l).
struct TCheckGroups {
  static constexpr int32_t kLanes = 8;
  static constexpr int32_t kMaxDegree = 32;
  int32_t Count = 0;
  int32_t SlotStride = kLanes;
  const int32_t* Start = nullptr;
  const int32_t* Degree = nullptr;
  const int32_t* Bit = nullptr;
  const uint32_t* Consecutive = nullptr;
};
