/*
 * Checks that BlocksOfVolume gives the ceiling of the volume over 32400 data bits per block. It
 * gives zero for a volume that is not positive, and it is capped where blocks of 64800 bits would
 * overflow 64-bit counters.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/BlocksOfVolume.h"

namespace {

TEST(BlocksOfVolume, EnoughBlocksForTheVolumeWithinTheCounters) {
  struct Case {
    int64_t volume;
    int64_t blocks;
  };
  // 500000 / 32400 ≈ 15.4, which rounds up to 16; the cap 142335988223067 × 64800 =
  // 9223372036854741600 still fits in int64_t, and one block more would not.
  const Case cases[] = {{500000, 16},
                        {32400, 1},
                        {32401, 2},
                        {1, 1},
                        {0, 0},
                        {-1, 0},
                        {INT64_MIN, 0},
                        {1073736000, 33140},
                        {INT32_MAX, 66281},
                        {2200000000, 67902},
                        {int64_t{1} << 40, 33935545},
                        {4611686018427338401, 142335988223067},
                        {int64_t{1} << 62, 142335988223067},
                        {INT64_MAX, 142335988223067}};
  for (const auto& c : cases)
    EXPECT_EQ(BlocksOfVolume(c.volume, 32400, 64800), c.blocks) << c.volume;
}

}  // namespace
