// Speed of every DVB-S2 code, or the frame error rate around its waterfall.
//
// ldpcsim_codes [--codes "normal 3/4,short 1/2"] [--blocks B] [--repeat R] [--kernel NAME]
//   For each code at the Eb/N0 where its FER is about 1e-2 (kFerPoint): the fast decoder alone on
//   B fixed noisy blocks, in 1 thread and in 2 threads at once (each its own decoder), as
//   decoded edges per second per core (edges of the graph times iterations run); then the whole
//   chain (TBlockLoop: make, send, decode, count) with 1 and 2 workers, as information kbit/s.
//   Medians of R runs. Exits with status 1 if the chain's counts differ between 1 and 2 workers
//   or between runs.
// ldpcsim_codes --fer LOW,HIGH,STEP [--codes ...] [--blocks B]
//   For each code and Eb/N0, the FER of up to B blocks (stopping at 20 block errors), 2 workers.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CommaList.h"
#include "channel/CChannelAWGN_BPSK.h"
#include "code/DvbS2Codes.h"
#include "code/TLDPCBlockDecoder.h"
#include "engine/TBlockLoop.h"
#include "fastdecoder/TFastDecoder.h"
#include "fastdecoder/TFastDecoderPlan.h"
#include "phi/TPhiKernel.h"

namespace {

// Eb/N0 (dB) where each code's FER is about 1e-2 at 50 iterations, in the order of kDvbS2Codes,
// read off the curves of docs/codes.md and rounded to 0.05 dB.
constexpr float kFerPoint[kDvbS2CodeCount] = {
    0.55f, 0.45f, 0.5f, 0.85f, 1.3f, 1.75f, 2.2f, 2.55f, 2.85f, 3.6f, 3.75f,  // normal
    0.45f, 0.5f,  0.6f, 0.95f, 1.4f, 1.85f, 2.4f, 2.7f,  3.05f, 3.7f};        // short

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point since) {
  return std::chrono::duration<double>(TClock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

float EsN0(const TLDPCBlockDecoder& code, float ebN0) {
  return static_cast<float>(
      ebN0 + 10.0 * std::log10(static_cast<double>(code.GetDataLength()) / code.GetCodeLength()));
}

// Channel LLRs (positive favouring 0) of codewords of random bits at ebN0, fixed seeds.
std::vector<std::vector<float>> NoisyBlocks(const TLDPCBlockDecoder& code, float ebN0,
                                            int32_t count) {
  const int32_t n = code.GetCodeLength();
  std::mt19937 gen(1);
  CChannelAWGN_BPSK channel;
  channel.SetSeed(3);
  channel.SetEsN0(EsN0(code, ebN0));
  channel.Init();
  std::vector<int32_t> info(static_cast<size_t>(code.GetDataLength()));
  std::vector<int32_t> word(static_cast<size_t>(n));
  std::vector<std::vector<float>> blocks;
  for (int32_t b = 0; b < count; ++b) {
    for (int32_t& bit : info) bit = static_cast<int32_t>(gen() & 1u);
    code.Encode(info.data(), word.data());
    std::vector<float> llr(static_cast<size_t>(n));
    channel.Transmit(word.data(), llr.data(), n);
    for (float& v : llr) v = -v;
    blocks.push_back(std::move(llr));
  }
  return blocks;
}

int64_t Edges(const TLDPCBlockDecoder& code) {
  int64_t edges = 0;
  for (int32_t c = 0; c < code.GetCodeLength() - code.GetDataLength(); ++c)
    edges += code.GetCheckNode(c)[0];
  return edges;
}

// Decoded edges per second per thread, `threads` decoders at once on the same blocks.
double DecoderEdgeRate(const TLDPCBlockDecoder& code, const TPhiKernel& kernel,
                       const std::vector<std::vector<float>>& blocks, int32_t threads) {
  const auto plan = std::make_shared<const TFastDecoderPlan>(code, kernel);
  std::vector<int64_t> iterations(static_cast<size_t>(threads));
  std::vector<std::thread> running;
  const auto start = TClock::now();
  for (int32_t t = 0; t < threads; ++t)
    running.emplace_back([&, t] {
      TFastDecoder decoder(plan);
      std::vector<int32_t> out(static_cast<size_t>(code.GetDataLength()));
      for (const auto& llr : blocks)
        iterations[static_cast<size_t>(t)] += decoder.Decode(out.data(), llr.data(), 50);
    });
  for (auto& thread : running) thread.join();
  const double seconds = Seconds(start);
  int64_t all = 0;
  for (int64_t i : iterations) all += i;
  return static_cast<double>(all) * static_cast<double>(Edges(code)) / seconds / threads;
}

TPointCounters RunChain(TLDPCBlockDecoder& code, float ebN0, int32_t blocks, int32_t maxBlockErr,
                        const TEngineOptions& options, double& seconds) {
  TBlockLoop loop(TPointRules{static_cast<int64_t>(blocks) * code.GetDataLength(), maxBlockErr}, 0,
                  code, options);
  CChannelAWGN_BPSK channel;
  channel.SetSeed(0);
  channel.SetEsN0(EsN0(code, ebN0));
  channel.Init();
  loop.SetChannel(&channel);
  const auto start = TClock::now();
  const TPointCounters counters = loop.RunPoint([](const TPointCounters&) {});
  seconds = Seconds(start);
  return counters;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t blocks = 6;
  int32_t repeat = 3;
  std::string kernelName = "avx512_exact";
  std::vector<int> codes;
  std::vector<float> fer;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[++i] : "";
    if (arg == "--blocks") {
      blocks = std::atoi(value);
    } else if (arg == "--repeat") {
      repeat = std::atoi(value);
    } else if (arg == "--kernel") {
      kernelName = value;
    } else if (arg == "--codes") {
      for (const auto& name : CommaList(value)) {
        int found = -1;
        for (int c = 0; c < kDvbS2CodeCount; ++c)
          if (kDvbS2Codes[c].Name() == name) found = c;
        if (found < 0) {
          std::fprintf(stderr, "unknown code %s\n", name.c_str());
          return 2;
        }
        codes.push_back(found);
      }
    } else if (arg == "--fer") {
      for (const auto& v : CommaList(value)) fer.push_back(std::strtof(v.c_str(), nullptr));
      if (fer.size() != 3) return 2;
    } else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (codes.empty())
    for (int c = 0; c < kDvbS2CodeCount; ++c) codes.push_back(c);
  const TPhiKernelLookup kernel = TPhiKernel::Lookup(kernelName);
  if (!kernel.Variant) {
    std::fprintf(stderr, "kernel %s: %s\n", kernelName.c_str(), kernel.Unavailable.c_str());
    return 2;
  }

  if (!fer.empty()) {
    for (int c : codes) {
      TLDPCBlockDecoder code(kDvbS2Codes[c]);
      std::printf("%s:", kDvbS2Codes[c].Name().c_str());
      for (float ebN0 = fer[0]; ebN0 <= fer[1] + 1e-4f; ebN0 += fer[2]) {
        TEngineOptions options;
        options.Workers = 2;
        options.Kernel = kernel.Variant;
        double seconds = 0;
        const TPointCounters counters = RunChain(code, ebN0, blocks, 20, options, seconds);
        std::printf("  %.2f: %lld/%lld", static_cast<double>(ebN0),
                    static_cast<long long>(counters.LDPCBLErr),
                    static_cast<long long>(counters.Blocks));
        std::fflush(stdout);
      }
      std::printf("\n");
    }
    return 0;
  }

  std::printf(
      "| code | Eb/N0 dB | edges | decoder, 1 thread: Medges/s | 2 threads: Medges/s per core "
      "| chain, 1 worker: kbit/s | 2 workers: kbit/s | block errors in the chain |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  bool identical = true;
  for (int c : codes) {
    TLDPCBlockDecoder code(kDvbS2Codes[c]);
    const float ebN0 = kFerPoint[c];
    const auto noisy = NoisyBlocks(code, ebN0, blocks);
    std::vector<double> one, two, chain1, chain2;
    TPointCounters counters;
    bool first = true;
    for (int32_t r = 0; r < repeat; ++r) {
      one.push_back(DecoderEdgeRate(code, *kernel.Variant, noisy, 1) / 1e6);
      two.push_back(DecoderEdgeRate(code, *kernel.Variant, noisy, 2) / 1e6);
      for (int32_t workers : {1, 2}) {
        TEngineOptions options;
        options.Workers = workers;
        options.Kernel = kernel.Variant;
        double seconds = 0;
        const TPointCounters run = RunChain(code, ebN0, blocks, blocks + 1, options, seconds);
        if (!first && (run.Blocks != counters.Blocks || run.ChErr != counters.ChErr ||
                       run.LDPCErr != counters.LDPCErr || run.LDPCBLErr != counters.LDPCBLErr)) {
          std::printf("COUNTS DIFFER: %s, %d workers\n", kDvbS2Codes[c].Name().c_str(), workers);
          identical = false;
        }
        counters = run;
        first = false;
        (workers == 1 ? chain1 : chain2).push_back(counters.Bits / seconds / 1e3);
      }
    }
    std::printf("| %s | %.2f | %lld | %.1f | %.1f | %.0f | %.0f | %lld/%lld |\n",
                kDvbS2Codes[c].Name().c_str(), static_cast<double>(ebN0),
                static_cast<long long>(Edges(code)), Median(one), Median(two), Median(chain1),
                Median(chain2), static_cast<long long>(counters.LDPCBLErr),
                static_cast<long long>(counters.Blocks));
    std::fflush(stdout);
  }
  std::printf(identical ? "counts identical in every run\n" : "COUNTS DIFFER\n");
  return identical ? 0 : 1;
}
