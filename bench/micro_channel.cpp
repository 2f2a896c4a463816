/*
 * Times drawing one Gaussian deviate from CRandom, and the AWGN/BPSK channel turning a whole
 * 64800-bit block into soft values, reported as bits per second.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "channel/CChannelAWGN_BPSK.h"
#include "random/CRandom.h"

namespace {

constexpr int32_t kBlockLength = 64800;

void BM_CRandomGauss(benchmark::State& state) {
  CRandom rng;
  rng.Init(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(rng.Gauss());
  }
}
BENCHMARK(BM_CRandomGauss);

void BM_ChannelTransmitBlock(benchmark::State& state) {
  std::vector<int32_t> bits(kBlockLength);
  for (int32_t i = 0; i < kBlockLength; ++i) {
    // A fixed pattern mixing zeros and ones, so the block is not all one symbol.
    bits[i] = (i * 7 + i / 3) & 1;
  }
  std::vector<float> llr(kBlockLength);
  CChannelAWGN_BPSK channel;
  channel.SetSeed(0);
  channel.SetEsN0(1.0f);
  for (auto _ : state) {
    channel.Transmit(bits.data(), llr.data(), kBlockLength);
    benchmark::DoNotOptimize(llr.data());
    benchmark::ClobberMemory();
  }
  // Each item is one channel bit.
  state.SetItemsProcessed(state.iterations() * kBlockLength);
}
BENCHMARK(BM_ChannelTransmitBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
