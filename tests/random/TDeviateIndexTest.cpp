/*
 * Checks TDeviateIndex, which counts accepted polar attempts chunk by chunk so that a deviate's
 * number can be turned into the generator state that yields it. ChunkStart gives the state at a
 * chunk's first attempt, ChunkAccepted counts that chunk's accepted attempts, and AppendChunk
 * records counts in chunk order. Locate then returns the chunk holding a deviate and how many
 * deviates to skip within it, and StateAtDeviate gives the state to draw from. A window keeps only
 * some chunks: it drops earlier ones with Forget, or begins late with StartAt.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "GaussStreamCheck.h"
#include "random/CRandom.h"
#include "random/PolarSkip.h"
#include "random/TDeviateIndex.h"

namespace {

using gauss_stream::InitState;
using gauss_stream::kCodeBits;
using gauss_stream::kSeeds;
using gauss_stream::StartsNextDeviate;

// Attempts per chunk; one chunk spans 2 * kChunk uniform draws.
constexpr int64_t kChunk = TDeviateIndex::kChunkAttempts;

// Counts chunks in order until the table holds the deviate, as a block loop would.
void CountChunksFor(TDeviateIndex& index, int64_t deviate) {
  // Stops as soon as the table holds enough chunks, so KnownChunks ends equal to ChunksNeeded.
  while (index.ChunksNeeded(deviate) > index.KnownChunks()) {
    // The next unknown chunk's index is KnownChunks, which keeps the appends in chunk order.
    index.AppendChunk(index.ChunkAccepted(index.KnownChunks()));
  }
}

TEST(DeviateIndex, ChunkStartIsInitThenUniformCallsOneByOne) {
  for (const uint32_t seed : kSeeds) {
    const TDeviateIndex index(seed);
    CRandom stepped;
    stepped.Init(seed);
    EXPECT_EQ(index.ChunkStart(0), stepped.GetState());
    for (int64_t chunk = 1; chunk <= 3; ++chunk) {
      for (int64_t i = 0; i < 2 * kChunk; ++i) {
        stepped.Uniform();
      }
      EXPECT_EQ(index.ChunkStart(chunk), stepped.GetState()) << seed << ", chunk " << chunk;
    }
  }
}

TEST(DeviateIndex, ChunkCountEqualsPlainCount) {
  for (const uint32_t seed : kSeeds) {
    const TDeviateIndex index(seed);
    // Chunk 1000003 lies far past any appended chunk, so ChunkAccepted works from the seed alone,
    // with no earlier counts.
    for (const int64_t chunk : {0, 1, 7, 1000003}) {
      TRandomState state = index.ChunkStart(chunk);
      EXPECT_EQ(index.ChunkAccepted(chunk), CountAcceptedPlain(state, kChunk))
          << seed << ", chunk " << chunk;
    }
  }
}

TEST(DeviateIndex, BlockStartsEqualGaussDraws) {
  for (const uint32_t seed : kSeeds) {
    TDeviateIndex index(seed);
    CRandom gauss;
    gauss.Init(seed);
    int64_t drawn = 0;
    for (const int64_t block : {0, 1, 2, 5}) {
      for (; drawn < block * kCodeBits; ++drawn) {
        gauss.Gauss();
      }
      CountChunksFor(index, block * kCodeBits);
      EXPECT_EQ(index.KnownChunks(), index.ChunksNeeded(block * kCodeBits));
      // StartsNextDeviate also requires that the first attempt from this state is accepted.
      EXPECT_TRUE(StartsNextDeviate(index.StateAtDeviate(block * kCodeBits), gauss))
          << seed << ", block " << block;
    }
  }
}

TEST(DeviateIndex, DeviatesAroundChunkBoundaries) {
  for (const uint32_t seed : kSeeds) {
    TDeviateIndex index(seed);
    // first is chunk 0's deviate count, so deviate first - 1 is chunk 0's last deviate and deviate
    // first opens chunk 1.
    const int64_t first = index.ChunkAccepted(0);
    const int64_t second = index.ChunkAccepted(1);
    index.AppendChunk(first);
    index.AppendChunk(second);
    CRandom gauss;
    gauss.Init(seed);
    int64_t drawn = 0;
    for (const int64_t deviate : {first - 1, first, first + 1, first + second - 1}) {
      for (; drawn < deviate; ++drawn) {
        gauss.Gauss();
      }
      EXPECT_TRUE(StartsNextDeviate(index.StateAtDeviate(deviate), gauss))
          << seed << ", deviate " << deviate;
    }
  }
}

TEST(DeviateIndex, KnownChunksPlaceDeviatesExactly) {
  TDeviateIndex index(12345);
  // With no chunks appended, deviate 0 still needs one chunk but cannot yet be placed.
  EXPECT_EQ(index.ChunksNeeded(0), 1);
  EXPECT_FALSE(index.Locate(0).has_value());
  const int64_t first = index.ChunkAccepted(0);
  const int64_t second = index.ChunkAccepted(1);
  index.AppendChunk(first);
  index.AppendChunk(second);
  struct Case {
    int64_t deviate;
    int64_t chunk;
    int64_t skip;
  };
  // Deviate first opens chunk 1, so it skips 0 there. Deviate first + second - 1 is chunk 1's
  // last, so it skips second - 1.
  for (const Case& c : {Case{0, 0, 0}, Case{first - 1, 0, first - 1}, Case{first, 1, 0},
                        Case{first + second - 1, 1, second - 1}}) {
    EXPECT_EQ(index.ChunksNeeded(c.deviate), c.chunk + 1) << "deviate " << c.deviate;
    const auto location = index.Locate(c.deviate);
    ASSERT_TRUE(location.has_value()) << "deviate " << c.deviate;
    EXPECT_EQ(location->Chunk, c.chunk) << "deviate " << c.deviate;
    EXPECT_EQ(location->Skip, c.skip) << "deviate " << c.deviate;
  }
  // Past both known chunks Locate refuses, and a third chunk would be needed. At about 0.785
  // accepted deviates per attempt, 100 chunks' worth of deviates need about 127.4 chunks, so 128.
  EXPECT_FALSE(index.Locate(first + second).has_value());
  EXPECT_EQ(index.ChunksNeeded(first + second), 3);
  // About 0.785 of the attempts are accepted.
  EXPECT_NEAR(index.ChunksNeeded(100 * kChunk), 128, 2);
}

TEST(DeviateIndex, SeeksOnPastTheKnownChunks) {
  TDeviateIndex partial(0);
  TDeviateIndex full(0);
  const int64_t deviate = 3 * kChunk;
  CountChunksFor(full, deviate);
  partial.AppendChunk(partial.ChunkAccepted(0));
  // 3 * kChunk deviates need more than three chunks, because some attempts are rejected.
  ASSERT_GT(full.KnownChunks(), 3);
  // partial knows only one chunk, so StateAtDeviate must count on past it to reach the state that
  // full finds in its table.
  EXPECT_EQ(partial.StateAtDeviate(deviate), full.StateAtDeviate(deviate));
}

// A window that moves on as the block loop moves it places every block where the whole table does,
// holds no more than its kept chunks and the ones counted ahead, and refuses to place deviates it
// has dropped; StateAtDeviate then seeks from the stream's start.
TEST(DeviateIndex, MovingWindowPlacesBlocksAsTheWholeTable) {
  constexpr int64_t kKept = 3;
  constexpr int64_t kBlocks = 6;
  TDeviateIndex whole(777);
  TDeviateIndex window(777, kKept);
  CountChunksFor(whole, kBlocks * kCodeBits);
  for (int64_t block = 0; block < kBlocks; ++block) {
    const int64_t deviate = block * kCodeBits;
    CountChunksFor(window, deviate);
    const auto placed = window.Locate(deviate);
    ASSERT_TRUE(placed.has_value()) << "block " << block;
    EXPECT_EQ(placed->Chunk, whole.Locate(deviate)->Chunk) << "block " << block;
    EXPECT_EQ(placed->Skip, whole.Locate(deviate)->Skip) << "block " << block;
    // After Forget, the window's first chunk is at most kKept chunks behind the chunk holding this
    // block.
    window.Forget(placed->Chunk);
    EXPECT_LE(placed->Chunk - window.FirstChunk(), kKept) << "block " << block;
  }
  ASSERT_GT(window.FirstChunk(), 0);
  // Deviate 0 now lies before FirstChunk and cannot be placed, yet StateAtDeviate still answers
  // for both dropped and kept deviates.
  EXPECT_FALSE(window.Locate(0).has_value());
  EXPECT_EQ(window.StateAtDeviate(kCodeBits + 5), whole.StateAtDeviate(kCodeBits + 5));
  EXPECT_EQ(window.StateAtDeviate((kBlocks - 1) * kCodeBits + 5),
            whole.StateAtDeviate((kBlocks - 1) * kCodeBits + 5));
}

// A window opened at a chunk far into the stream, told how many deviates come before it, places
// deviates as a table counted from the start does.
TEST(DeviateIndex, WindowOpenedAtAnyChunk) {
  TDeviateIndex whole(31);
  CountChunksFor(whole, 40 * kChunk);
  for (const int64_t chunk : {int64_t{1}, int64_t{17}, int64_t{40}}) {
    int64_t before = 0;
    // before counts the deviates in chunks 0 to chunk - 1, which is the first deviate number the
    // window owns.
    for (int64_t c = 0; c < chunk; ++c) before += whole.ChunkAccepted(c);
    TDeviateIndex window(31);
    window.StartAt(chunk, before);
    // Until its first chunk is appended, the window places nothing, not even its own first
    // deviate.
    EXPECT_FALSE(window.Locate(before).has_value());
    window.AppendChunk(window.ChunkAccepted(chunk));
    window.AppendChunk(window.ChunkAccepted(chunk + 1));
    // Two chunks hold about 1.57 * kChunk deviates, so before + kChunk lies inside them.
    for (const int64_t deviate : {before, before + 1, before + kChunk / 2, before + kChunk}) {
      const auto placed = window.Locate(deviate);
      ASSERT_TRUE(placed.has_value()) << chunk << ", deviate " << deviate;
      EXPECT_EQ(placed->Chunk, whole.Locate(deviate)->Chunk) << chunk << ", deviate " << deviate;
      EXPECT_EQ(placed->Skip, whole.Locate(deviate)->Skip) << chunk << ", deviate " << deviate;
    }
    // Deviates before the window's start are refused.
    EXPECT_FALSE(window.Locate(before - 1).has_value());
  }
}

}  // namespace
