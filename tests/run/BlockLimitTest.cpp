#include <gtest/gtest.h>

#include <cstdint>

#include "engine/BlockLimit.h"

namespace {

TEST(BlockLimit, VolumeAndCounterRange) {
  struct Case {
    int32_t volume;
    int32_t blocks;
  };
  // 16 blocks for the default volume; never more than 33140, past which ChBits would overflow.
  const Case cases[] = {{500000, 16}, {32400, 1}, {32401, 2},          {1, 1},
                        {0, 0},       {-1, 0},    {1073736000, 33140}, {INT32_MAX, 33140}};
  for (const auto& c : cases) EXPECT_EQ(BlockLimit(c.volume, 32400, 64800), c.blocks) << c.volume;
}

}  // namespace
