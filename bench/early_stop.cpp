// The work an early stop wastes: points that end on maxBlockErr, decoded by worker threads, and
// for each point the blocks committed and the blocks decoded but dropped because the point had
// ended before them (TBlockLoop::DroppedBlocks). Fixed seed and parameters: every block of a
// point at 0.6 dB fails, so each point ends on its third block error, with the workers' runs
// still out.
//
// Usage: ldpcsim_early_stop [WORKERS] (default: one per core)
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "channel/CChannelAWGN_BPSK.h"
#include "code/TLDPCBlockDecoder.h"
#include "engine/TBlockLoop.h"

int main(int argc, char** argv) {
  constexpr int32_t kPoints = 8;
  constexpr int32_t kMaxBlockErr = 3;
  constexpr int32_t kIterations = 5;
  constexpr float kEsN0 = -2.41f;  // Eb/N0 0.6 dB at rate 1/2
  TLDPCBlockDecoder code;
  code.SetIterations(kIterations);
  TEngineOptions options;
  if (argc > 1) options.Workers = std::atoi(argv[1]);
  const TPointRules rules{int64_t{1000} * code.GetDataLength(), kMaxBlockErr};
  TBlockLoop loop(rules, 0, code, options);
  CChannelAWGN_BPSK channel;
  channel.SetSeed(0);
  channel.SetEsN0(kEsN0);
  loop.SetChannel(&channel);
  std::printf("%d workers, %d points ending on block error %d\n", options.Workers, kPoints,
              kMaxBlockErr);
  int64_t committed = 0;
  for (int32_t point = 0; point < kPoints; ++point) {
    const int64_t droppedBefore = loop.DroppedBlocks();
    const TPointCounters counters = loop.RunPoint([](const TPointCounters&) {});
    committed += counters.Blocks;
    std::printf("point %d: %lld blocks committed, %lld decoded and dropped (so far)\n", point,
                static_cast<long long>(counters.Blocks),
                static_cast<long long>(loop.DroppedBlocks() - droppedBefore));
  }
  std::printf("total: %lld blocks committed, %lld dropped at the points' ends\n",
              static_cast<long long>(committed), static_cast<long long>(loop.DroppedBlocks()));
  return 0;
}
