// The coordinating thread's own cost per block: the block loop hands out block numbers and chunk
// counts, takes the results and commits them in order, against an executor that answers at once
// (every chunk with its mean count, every block without an error). What is measured per block is
// all the coordinator does; the workers' making and decoding is left out. Fixed parameters.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <deque>
#include <memory>

#include "channel/CChannelAWGN_BPSK.h"
#include "code/TLDPCBlockDecoder.h"
#include "engine/TBlockLoop.h"
#include "engine/TWorkDispatcher.h"
#include "random/TDeviateIndex.h"

namespace {

class TInstantExecutor final : public TWorkExecutor {
 public:
  int32_t Capacity() const override { return kCapacity; }
  int64_t Room() override { return Done.size() < kCapacity ? kRunBlocks : 0; }
  int32_t Cancel(int64_t, int64_t) override { return 0; }
  void Submit(const TWork& work) override {
    TWorkDone done = AnswerTo(work);
    done.Blocks = work.Blocks;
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

// The book of work at scale: P worker processes of 32 threads at 4 ms a block, every slot full;
// each step takes the answer of the oldest run, looks for overdue work and hands out a new run, as
// rank 0 does for every run in a job of that size, the made-up clock moving on as the threads
// finish their runs. Reports the time per step and the book's memory with all slots full.
void BM_DispatcherAtScale(benchmark::State& state) {
  constexpr int32_t kThreads = 32;
  const auto processes = static_cast<int32_t>(state.range(0));
  const size_t heapBefore = mallinfo2().uordblks;
  TWorkDispatcher::TRules rules;
  rules.RunWork = RunWork(processes, int64_t{processes} * kThreads);
  TWorkDispatcher dispatcher(
      std::vector<TWorkDispatcher::TPlace>(
          processes, TWorkDispatcher::TPlace{kRunsPerThread * kThreads, kThreads, true}),
      rules);
  constexpr auto kBlockTime = std::chrono::milliseconds(4);
  auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
  std::deque<std::pair<int32_t, TWork>> out;
  int64_t block = 0;
  const auto handOut = [&] {
    TWork work;
    work.Kind = TWork::kMakeBlocks;
    work.Point = 1;
    work.Block = block;
    work.Blocks = dispatcher.Room();
    block += work.Blocks;
    const int32_t place = dispatcher.Hand(work, now);
    out.emplace_back(place, work);
  };
  while (dispatcher.Room() > 0) handOut();
  const size_t heapFull = mallinfo2().uordblks;
  const auto step = [&] {
    const auto [place, work] = out.front();
    out.pop_front();
    TWorkDone done = AnswerTo(work);
    done.Blocks = work.Blocks;
    done.Nanoseconds = std::chrono::nanoseconds(kBlockTime * work.Blocks).count();
    // Every thread finishes a run like this one at a time: the answers come this far apart.
    now += kBlockTime * work.Blocks / (processes * kThreads);
    benchmark::DoNotOptimize(dispatcher.Answer(place, done, now));
    dispatcher.Look(now);
    if (dispatcher.Room() > 0) handOut();
  };
  // Two rounds of every slot first, so that the speeds are known and the runs full length.
  for (int32_t i = 0; i < 2 * dispatcher.Capacity(); ++i) step();
  for (auto _ : state) step();
  state.counters["book_MB"] = static_cast<double>(heapFull - heapBefore) / 1e6;
  state.counters["slots"] = dispatcher.Capacity();
}
BENCHMARK(BM_DispatcherAtScale)->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond);

}  // namespace
