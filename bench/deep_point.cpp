// A point far from its start: what a block costs at block 0, 10^9 and 10^12 of a point, and what
// the coordinator's noise-stream window holds after any number of blocks.
//
// For each start block b the harness opens the window of chunk counts at the chunk where
// deviate b * 64800 lies on average, as though every count before it were known, then makes and
// decodes blocks from there as a worker does: the information-bit generator jumped b * 32400
// draws, the noise from its chunk and skip. The chunk counting of each block is timed apart
// from the decoding (1.0 dB, 50 iterations, the fastest kernel), and its share is printed. A
// second pass moves a window through many blocks' worth of counts and prints the most it held.
//
// Usage: ldpcsim_deep_point [--blocks B] [--repeat R]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "code/TLDPCBlockDecoder.h"
#include "engine/TBlockWorker.h"
#include "fastdecoder/TFastDecoderPlan.h"
#include "phi/TPhiKernel.h"
#include "random/TDeviateIndex.h"
#include "random/TRand15.h"

namespace {

constexpr int32_t kKst = 0;
constexpr int32_t kIterations = 50;
constexpr double kEbN0 = 1.0;

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point from) {
  return std::chrono::duration<double>(TClock::now() - from).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

long MaxResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The chunk in which deviate `deviate` lies on average.
int64_t MeanChunkOf(int64_t deviate) {
  return static_cast<int64_t>(
      static_cast<double>(deviate) /
      (static_cast<double>(TDeviateIndex::kChunkAttempts) * std::numbers::pi / 4));
}

struct TBlockCost {
  double Count = 0;   // seconds counting the chunks the block needs
  double Decode = 0;  // seconds making and decoding it
};

// Makes and decodes `blocks` blocks from block `first`, counting chunks as the coordinator asks
// for them, and returns the cost of each.
std::vector<TBlockCost> RunFrom(int64_t first, int32_t blocks, const TLDPCBlockDecoder& code,
                                TBlockWorker& worker) {
  const int64_t n = code.GetCodeLength();
  const int64_t k = code.GetDataLength();
  TDeviateIndex window(static_cast<uint32_t>(kKst));
  const int64_t chunk = MeanChunkOf(first * n);
  window.StartAt(chunk, first * n);
  const auto esN0 = static_cast<float>(kEbN0 + 10.0 * std::log10(static_cast<double>(k) / n));
  std::vector<TBlockCost> costs;
  for (int64_t block = first; block < first + blocks; ++block) {
    TBlockCost cost;
    auto start = TClock::now();
    while (window.ChunksNeeded((block + 1) * n - 1) > window.KnownChunks())
      window.AppendChunk(window.ChunkAccepted(window.KnownChunks()));
    const auto location = window.Locate(block * n);
    window.Forget(location->Chunk);
    cost.Count = Seconds(start);
    TWork work;
    work.Kind = TWork::kMakeBlocks;
    work.Block = block;
    work.Blocks = 1;
    work.Chunk = location->Chunk;
    work.Skip = location->Skip;
    work.Rand15State = TRand15::StateAfter(1, static_cast<uint64_t>(block) * k);
    work.EsN0 = esN0;
    start = TClock::now();
    worker.Do(work);
    cost.Decode = Seconds(start);
    costs.push_back(cost);
  }
  return costs;
}

// Moves a window through `blocks` blocks' worth of chunk counts (taken as the mean count, not
// counted) from block `first`; returns the most chunk counts it held at once.
int64_t MostHeld(int64_t first, int64_t blocks, int64_t n) {
  TDeviateIndex window(static_cast<uint32_t>(kKst));
  window.StartAt(MeanChunkOf(first * n), first * n);
  const auto meanAccepted = static_cast<int64_t>(
      static_cast<double>(TDeviateIndex::kChunkAttempts) * std::numbers::pi / 4);
  int64_t most = 0;
  for (int64_t block = first; block < first + blocks; ++block) {
    while (window.ChunksNeeded((block + 1) * n - 1) > window.KnownChunks())
      window.AppendChunk(meanAccepted);
    window.Forget(window.Locate(block * n)->Chunk);
    most = std::max(most, window.KnownChunks() - window.FirstChunk());
  }
  return most;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t blocks = 5;
  int32_t repeat = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--blocks") == 0) blocks = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::atoi(argv[i + 1]);
  }
  TLDPCBlockDecoder code;
  code.SetIterations(kIterations);
  const auto plan = std::make_shared<const TFastDecoderPlan>(code, TPhiKernel::Best());
  TBlockWorker worker(code, plan, kKst, kIterations);
  std::printf("start block     count ms/block  decode ms/block  count share  max RSS MiB\n");
  for (const int64_t first : {int64_t{0}, int64_t{1000000000}, int64_t{1000000000000}}) {
    std::vector<double> count, decode;
    for (int32_t r = 0; r < repeat; ++r) {
      for (const TBlockCost& cost : RunFrom(first, blocks, code, worker)) {
        count.push_back(cost.Count);
        decode.push_back(cost.Decode);
      }
    }
    const double c = Median(count), d = Median(decode);
    std::printf("%13lld  %16.3f  %15.2f  %10.2f%%  %11.1f\n", static_cast<long long>(first),
                c * 1e3, d * 1e3, 100.0 * c / d, static_cast<double>(MaxResidentKiB()) / 1024);
  }
  const int64_t n = code.GetCodeLength();
  std::printf("\nblocks moved    most chunk counts held  bytes\n");
  for (const int64_t moved : {int64_t{1000}, int64_t{100000}, int64_t{1000000}}) {
    const int64_t most = MostHeld(1000000000, moved, n);
    std::printf("%12lld  %24lld  %lld\n", static_cast<long long>(moved),
                static_cast<long long>(most),
                static_cast<long long>(most * static_cast<int64_t>(sizeof(int64_t))));
  }
  return 0;
}
