// The coordinating thread's own cost per block: the block loop hands out block numbers and chunk
// counts, takes the results and commits them in order, against an executor that answers at once
// (every chunk with its mean count, every block without an error). What is measured per block is
// all the coordinator does; the workers' making and decoding is left out. Fixed parameters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <memory>

#include "channel/CChannelAWGN_BPSK.h"
#include "code/TLDPCBlockDecoder.h"
#include "engine/TBlockLoop.h"
#include "random/TDeviateIndex.h"

namespace {

class TInstantExecutor final : public TWorkExecutor {
 public:
  int32_t Capacity() const override { return kCapacity; }
  int64_t Room() override { return Done.size() < kCapacity ? kRunBlocks : 0; }
  int32_t Cancel(int64_t, int64_t) override { return 0; }
  void Submit(const TWork& work) override {
    TWorkDone done;
    done.Kind = work.Kind;
    done.Block = work.Block;
    done.Blocks = work.Blocks;
    done.Point = work.Point;
    done.Chunk = work.Chunk;
    for (int32_t& accepted : done.Accepted) accepted = TDeviateIndex::kChunkAttempts * 785 / 1000;
    Done.push_back(done);
  }
  TWorkDone Receive() override {
    const TWorkDone done = Done.front();
    Done.pop_front();
    return done;
  }

 private:
  static constexpr int32_t kCapacity = 64;
  // Runs as long as a worker gets at 4 dB.
  static constexpr int64_t kRunBlocks = 16;
  std::deque<TWorkDone> Done;
};

void BM_CoordinatorPerBlock(benchmark::State& state) {
  static TLDPCBlockDecoder code;
  const int32_t blocks = static_cast<int32_t>(state.range(0));
  const TPointRules rules{blocks * code.GetDataLength(), 1};
  TEngineOptions options;
  options.MakeExecutor = [](const TLDPCBlockDecoder&, int32_t, int32_t) {
    return std::make_unique<TInstantExecutor>();
  };
  CChannelAWGN_BPSK channel;
  channel.SetEsN0(0.0f);
  for (auto _ : state) {
    // A new loop each time: the chunk counts are learnt anew, as in the first point of a run.
    state.PauseTiming();
    TBlockLoop loop(rules, 0, code, options);
    loop.SetChannel(&channel);
    state.ResumeTiming();
    benchmark::DoNotOptimize(loop.RunPoint([](const TPointCounters&) {}));
  }
  state.SetItemsProcessed(state.iterations() * blocks);
  state.counters["ns_per_block"] = benchmark::Counter(
      static_cast<double>(state.iterations() * blocks),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_CoordinatorPerBlock)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
