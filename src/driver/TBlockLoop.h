#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/TParameters.h"
#include "driver/TPointCounters.h"
#include "driver/TRand15.h"
#include "driver/TReportWriter.h"
#include "driver/TRunOptions.h"

class CChannel;
class TFastDecoder;
class TLDPCBlockDecoder;

// The block loop of one point: draws information bits, encodes, transmits, counts channel
// errors on the negated LLRs, decodes and counts decoded errors, block after block, until the
// volume of information bits is reached or the block errors reach maxBlockErr.
//
// With workers, the calling thread produces blocks in order and worker threads decode them,
// each with its own decoder; results are committed strictly in block order, where the stop
// rules and progress reports apply exactly as in the sequential loop. Blocks decoded past a
// stop are discarded and the information-bit generator is set back to its state after the last
// committed block, so every count and every later block equal those of the sequential loop.
//
// The worker threads are started last, after every buffer and decoder exists; when one cannot
// be started, those already running are stopped and joined before the constructor throws.
class TBlockLoop {
 public:
  TBlockLoop(const TParameters& params, TLDPCBlockDecoder& code, const TRunOptions& options);
  ~TBlockLoop();
  TBlockLoop(const TBlockLoop&) = delete;
  TBlockLoop& operator=(const TBlockLoop&) = delete;

  void SetChannel(CChannel* channel) { Channel = channel; }
  // Runs the blocks of one point with the channel's current noise level, writing a progress
  // report every showStep blocks, and returns the point's counters.
  TPointCounters RunPoint(TReportWriter& reports, const TClockReading& reference);

  uint32_t GetRand15State() const { return Rand15.GetState(); }

  // Blocks a point may start: enough to reach `volume` information bits, but never so many
  // that a 32-bit counter would overflow.
  static int32_t BlockLimit(int32_t volume, int32_t dataLength, int32_t codeLength);

 private:
  struct TBlock {
    std::vector<int32_t> InfoBits;
    std::vector<int32_t> CodeBits;
    std::vector<int32_t> DecodedBits;
    std::vector<float> Llrs;
    int32_t ChErr = 0;
    uint32_t Rand15After = 0;  // generator state after this block's information bits
    bool Decoded = false;
  };

  void Produce(TBlock& block);
  // Adds a decoded block to the counters; returns true when the point is to end.
  bool Commit(const TBlock& block, TPointCounters& counters, TReportWriter& reports,
              const TClockReading& reference) const;
  TPointCounters RunSequential(int32_t limit, TReportWriter& reports,
                               const TClockReading& reference);
  TPointCounters RunParallel(int32_t limit, TReportWriter& reports, const TClockReading& reference);
  void WorkerMain(TFastDecoder& decoder);
  // Asks the workers to end and joins them.
  void StopWorkers();

  const TParameters Params;
  TLDPCBlockDecoder& Code;
  CChannel* Channel = nullptr;
  TRand15 Rand15;
  int32_t K;
  int32_t N;
  int32_t Iterations;  // read once: the workers never touch the code object
  int32_t Slots;
  std::vector<TBlock> Blocks;
  std::vector<std::unique_ptr<TFastDecoder>> Decoders;
  std::vector<std::thread> Threads;

  // Shared with the workers, under Mutex: blocks [0, Queued) of the point have been produced,
  // [0, Taken) handed to a worker; a block's Decoded flag is set when its decoding is done.
  std::mutex Mutex;
  std::condition_variable WorkAvailable;
  std::condition_variable BlockDecoded;
  int64_t Queued = 0;
  int64_t Taken = 0;
  bool Closing = false;
};
