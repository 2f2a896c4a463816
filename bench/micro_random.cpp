/*
 * Times the random-number steps the block engine depends on: jumping the information-bit generator
 * and the noise generator ahead by whole blocks, making a block's Gaussian deviates by each
 * variant, counting accepted attempts, a chunk's count and start state, seeking inside a chunk,
 * and finding a block's start state once the chunk counts are known. Seeds and block sizes are
 * fixed.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "random/CRandom.h"
#include "random/GaussDeviates.h"
#include "random/PolarSkip.h"
#include "random/RandomJump.h"
#include "random/TDeviateIndex.h"
#include "random/TRand15.h"

namespace {

constexpr int64_t kInfoBits = 32400;       // TRand15 draws per block
constexpr int64_t kCodeBits = 64800;       // Gaussian deviates per block
// 64800 / 82506 is about 0.785, close to π/4, the mean share of attempts accepted that
// deep_point.cpp also uses.
constexpr int64_t kBlockAttempts = 82506;  // attempts that yield kCodeBits deviates on average
constexpr uint32_t kSeed = 12345;
constexpr int64_t kIndexedBlocks = 64;

void BM_Rand15JumpBlocks(benchmark::State& state) {
  uint32_t rand15 = 1;
  // A far-off block number that grows each pass, so every jump distance differs.
  uint64_t block = 1000003;
  for (auto _ : state) {
    // Each jump starts from the previous result, so one pass depends on the last.
    rand15 = TRand15::StateAfter(rand15, block++ * kInfoBits);
    benchmark::DoNotOptimize(rand15);
  }
}
BENCHMARK(BM_Rand15JumpBlocks);

void BM_CRandomJumpBlocks(benchmark::State& state) {
  CRandom rng;
  rng.Init(kSeed);
  uint64_t block = 1000003;
  for (auto _ : state) {
    rng.Jump(2 * (block++ * kBlockAttempts));
    benchmark::DoNotOptimize(rng.GetState());
  }
}
BENCHMARK(BM_CRandomJumpBlocks);

void BM_GaussBlock(benchmark::State& state) {
  CRandom rng;
  rng.Init(kSeed);
  for (auto _ : state) {
    // Summing keeps the compiler from dropping the calls.
    float sum = 0.0f;
    for (int64_t i = 0; i < kCodeBits; ++i) {
      sum += rng.Gauss();
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_GaussBlock)->Unit(benchmark::kMicrosecond);

// A block's deviates at once, with each variant of GaussDeviates and with the fastest.
void BM_GaussDeviatesBlock(benchmark::State& state, TGaussDeviatesLookup lookup) {
  // A variant the machine lacks is reported as skipped, with the lookup's reason.
  if (!lookup.Variant) {
    state.SkipWithError(lookup.Unavailable.c_str());
    return;
  }
  CRandom rng;
  rng.Init(kSeed);
  std::vector<float> deviates(kCodeBits);
  for (auto _ : state) {
    lookup.Variant->Fill(rng, deviates.data(), static_cast<int32_t>(kCodeBits));
    benchmark::DoNotOptimize(deviates.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_GaussDeviatesBlock, plain, GaussDeviatesVariants().Lookup("plain"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GaussDeviatesBlock, avx2, GaussDeviatesVariants().Lookup("avx2"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GaussDeviatesBlock, avx512, GaussDeviatesVariants().Lookup("avx512"))
    ->Unit(benchmark::kMicrosecond);
// Best() always gives a variant, so this case is never skipped.
BENCHMARK_CAPTURE(BM_GaussDeviatesBlock, fastest,
                  TGaussDeviatesLookup{&GaussDeviatesVariants().Best(), ""})
    ->Unit(benchmark::kMicrosecond);

template <int64_t (*Count)(TRandomState&, int64_t)>
void BM_CountAcceptedBlock(benchmark::State& state) {
  CRandom rng;
  rng.Init(kSeed);
  TRandomState position = rng.GetState();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Count(position, kBlockAttempts));
  }
}
// The plain counter and the other one on the same 82506 attempts, for comparison.
BENCHMARK(BM_CountAcceptedBlock<CountAcceptedPlain>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountAcceptedBlock<CountAccepted>)->Unit(benchmark::kMicrosecond);

void BM_ChunkAccepted(benchmark::State& state) {
  const TDeviateIndex index(kSeed);
  // A new chunk each pass, so no count is reused.
  int64_t chunk = 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.ChunkAccepted(chunk++));
  }
}
BENCHMARK(BM_ChunkAccepted)->Unit(benchmark::kMicrosecond);

void BM_ChunkStart(benchmark::State& state) {
  const TDeviateIndex index(kSeed);
  int64_t chunk = 1000003;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.ChunkStart(chunk++));
  }
}
BENCHMARK(BM_ChunkStart);

// The skip pass inside one chunk, to deviates spread over it.
template <TAttemptPosition (*Seek)(TRandomState, int64_t)>
void BM_SeekInChunk(benchmark::State& state) {
  const TDeviateIndex index(kSeed);
  const TRandomState start = index.ChunkStart(0);
  const int64_t accepted = index.ChunkAccepted(0);
  int64_t deviate = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Seek(start, deviate));
    // Steps of 7919 wrapped at the chunk's accepted count spread the targets over the whole chunk,
    // e.g. 0, 7919, 15838, and so on.
    deviate = (deviate + 7919) % accepted;
  }
}
BENCHMARK(BM_SeekInChunk<SeekDeviatePlain>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeekInChunk<SeekDeviate>)->Unit(benchmark::kMicrosecond);

// What the coordinator pays per block once the chunk counts are known.
void BM_StateAtBlock(benchmark::State& state) {
  TDeviateIndex index(kSeed);
  // All counts for 64 blocks (4147200 deviates) are appended before timing, so only the lookup is
  // measured.
  const int64_t lastDeviate = kIndexedBlocks * kCodeBits;
  while (index.ChunksNeeded(lastDeviate) > index.KnownChunks()) {
    index.AppendChunk(index.ChunkAccepted(index.KnownChunks()));
  }
  int64_t block = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.StateAtDeviate(block * kCodeBits));
    // Cycles through the 64 indexed blocks.
    block = (block + 1) % kIndexedBlocks;
  }
}
BENCHMARK(BM_StateAtBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
