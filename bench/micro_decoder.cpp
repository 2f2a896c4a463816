// Micro-benchmarks of the decoder: Phi alone, each batch Phi kernel, one full decoding iteration
// of a noisy block on the plain and the fast decoder, and the fast decoder's plan. Fixed seeds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "channel/CChannelAWGN_BPSK.h"
#include "code/TLDPCBlockDecoder.h"
#include "fastdecoder/TFastDecoder.h"
#include "fastdecoder/TFastDecoderPlan.h"
#include "phi/TPhiKernel.h"

namespace {

std::vector<float> PhiInputs(size_t n) {
  std::mt19937 gen(1);
  std::lognormal_distribution<float> magnitude(0.0f, 1.5f);
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = (i % 2 ? 1.0f : -1.0f) * magnitude(gen);
  return x;
}

void BM_Phi(benchmark::State& state) {
  const auto x = PhiInputs(4096);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TLDPCBlockDecoder::Phi(x[i]));
    i = (i + 1) & 4095;
  }
}
BENCHMARK(BM_Phi);

void BM_PhiKernel(benchmark::State& state, const char* name) {
  const TPhiKernelLookup lookup = TPhiKernel::Lookup(name);
  if (!lookup.Variant) {
    state.SkipWithError(lookup.Unavailable.c_str());
    return;
  }
  const TPhiKernel* kernel = lookup.Variant;
  const auto x = PhiInputs(512);
  std::vector<double> phi(512), bound(512);
  std::vector<float> rounded(512);
  for (auto _ : state) {
    kernel->PhiWithBound(x.data(), phi.data(), bound.data(), 512);
    kernel->PhiRounded(x.data(), rounded.data(), 512);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}

// A codeword of random bits through the channel at 1 dB, as the decoder receives it.
std::vector<float> NoisyLlrs(const TLDPCBlockDecoder& code) {
  const int32_t n = code.GetCodeLength();
  const int32_t k = code.GetDataLength();
  std::mt19937 gen(2);
  std::vector<int32_t> info(k), word(n);
  for (auto& b : info) b = static_cast<int32_t>(gen() & 1u);
  code.Encode(info.data(), word.data());
  CChannelAWGN_BPSK channel;
  channel.SetSeed(3);
  channel.SetEsN0(static_cast<float>(1.0 + 10.0 * std::log10(0.5)));
  std::vector<float> llr(n);
  channel.Transmit(word.data(), llr.data(), n);
  for (float& v : llr) v = -v;
  return llr;
}

void BM_PlainDecoderIteration(benchmark::State& state) {
  TLDPCBlockDecoder code;
  code.SetIterations(1);
  const auto llr = NoisyLlrs(code);
  std::vector<int32_t> out(code.GetDataLength());
  for (auto _ : state) code.Decode(out.data(), llr.data());
}
BENCHMARK(BM_PlainDecoderIteration)->Unit(benchmark::kMillisecond);

void BM_FastDecoderIteration(benchmark::State& state, const char* name) {
  const TPhiKernelLookup lookup = TPhiKernel::Lookup(name);
  if (!lookup.Variant) {
    state.SkipWithError(lookup.Unavailable.c_str());
    return;
  }
  const TPhiKernel* kernel = lookup.Variant;
  TLDPCBlockDecoder code;
  TFastDecoder fast(std::make_shared<const TFastDecoderPlan>(code, *kernel));
  const auto llr = NoisyLlrs(code);
  std::vector<int32_t> out(code.GetDataLength());
  // Ten iterations per pass, so the per-call set-up weighs as in a real decode.
  for (auto _ : state) fast.Decode(out.data(), llr.data(), 10);
  state.SetItemsProcessed(state.iterations() * 10);
}
// The plan a run builds once and its workers share.
void BM_FastDecoderPlan(benchmark::State& state, const char* name) {
  const TPhiKernelLookup lookup = TPhiKernel::Lookup(name);
  if (!lookup.Variant) {
    state.SkipWithError(lookup.Unavailable.c_str());
    return;
  }
  TLDPCBlockDecoder code;
  for (auto _ : state) {
    const TFastDecoderPlan plan(code, *lookup.Variant);
    benchmark::DoNotOptimize(&plan);
  }
}

// The benchmarks of the fast path for every kernel name, in the order of choice.
const bool kKernelBenchmarks = [] {
  for (const char* name : TPhiKernel::Kernels().Names()) {
    benchmark::RegisterBenchmark(("BM_PhiKernel/" + std::string(name)).c_str(), BM_PhiKernel, name);
    benchmark::RegisterBenchmark(("BM_FastDecoderIteration/" + std::string(name)).c_str(),
                                 BM_FastDecoderIteration, name)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_FastDecoderPlan/" + std::string(name)).c_str(),
                                 BM_FastDecoderPlan, name)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
