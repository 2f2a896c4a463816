/*
 * Simulates one operating point: random information bits are encoded, transmitted, decoded and
 * committed into counters until a block limit or the block-error target is reached. Without
 * workers, one block at a time is produced and decoded with the shared decoder. With workers, the
 * calling thread produces into a ring of Slots blocks and commits them in production order, while
 * each worker decodes with its own TFastDecoder. Queued, Taken, Closing and each block's Decoded
 * flag are shared under Mutex.
 */
#include "driver/TBlockLoop.h"

#include <algorithm>
#include <climits>

#include "channel/CChannel.h"
#include "ldpc/TFastDecoder.h"
#include "ldpc/TLDPCBlockDecoder.h"

TBlockLoop::TBlockLoop(const TParameters& params, TLDPCBlockDecoder& code,
                       const TRunOptions& options)
    : Params(params),
      Code(code),
      K(code.GetDataLength()),
      N(code.GetCodeLength()),
      Iterations(code.GetIterations()) {
  const int32_t workers = std::max(options.Workers, 0);
  // Two blocks per worker keep every worker busy while the oldest block waits for its commit.
  Slots = workers > 0 ? 2 * workers : 1;
  Blocks.resize(Slots);
  for (TBlock& block : Blocks) {
    block.InfoBits.resize(K);
    block.CodeBits.resize(N);
    block.DecodedBits.resize(N);
    block.Llrs.resize(N);
  }
  if (workers == 0) return;
  const TPhiKernel& kernel = options.Kernel ? *options.Kernel : TPhiKernel::Best();
  for (int32_t w = 0; w < workers; ++w)
    Decoders.push_back(std::make_unique<TFastDecoder>(code, kernel));
  Threads.reserve(workers);
  try {
    for (const auto& decoder : Decoders)
      Threads.push_back(options.StartThread([this, &decoder] { WorkerMain(*decoder); }));
  } catch (...) {
    // Stops and joins the threads already running before the exception leaves, since no destructor
    // will run.
    StopWorkers();
    throw;
  }
}

TBlockLoop::~TBlockLoop() {
  StopWorkers();
}

// Closing is set under the lock so no waiting worker misses it; a worker finishes its current
// block first.
void TBlockLoop::StopWorkers() {
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Closing = true;
  }
  WorkAvailable.notify_all();
  for (std::thread& thread : Threads) thread.join();
  Threads.clear();
}

// Rounds volume up to whole blocks and caps the count so blocks times K or N stays within
// INT32_MAX. Volume 100000 with K 32400 gives 4 blocks; the cap for N 64800 is 33140.
int32_t TBlockLoop::BlockLimit(int32_t volume, int32_t dataLength, int32_t codeLength) {
  if (volume <= 0) return 0;
  const int64_t byVolume = (static_cast<int64_t>(volume) + dataLength - 1) / dataLength;
  const int64_t byCounters = INT32_MAX / std::max(dataLength, codeLength);
  return static_cast<int32_t>(std::min(byVolume, byCounters));
}

TPointCounters TBlockLoop::RunPoint(TReportWriter& reports, const TClockReading& reference) {
  if (Params.maxBlockErr <= 0) return TPointCounters{};
  const int32_t limit = BlockLimit(Params.volume, K, N);
  return Threads.empty() ? RunSequential(limit, reports, reference)
                         : RunParallel(limit, reports, reference);
}

TPointCounters TBlockLoop::RunSequential(int32_t limit, TReportWriter& reports,
                                         const TClockReading& reference) {
  TPointCounters counters;
  TBlock& block = Blocks[0];
  while (counters.Blocks < limit) {
    Produce(block);
    Code.Decode(block.DecodedBits.data(), block.Llrs.data());
    if (Commit(block, counters, reports, reference)) break;
  }
  return counters;
}

TPointCounters TBlockLoop::RunParallel(int32_t limit, TReportWriter& reports,
                                       const TClockReading& reference) {
  TPointCounters counters;
  int64_t produced = 0;
  int64_t committed = 0;
  bool stopped = false;
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Queued = Taken = 0;
  }
  for (;;) {
    // Produces ahead until Slots blocks await commit, and a slot is reused only after its block is
    // committed. With Slots 4, blocks 0 to 3 are produced before block 0 is awaited.
    while (produced < limit && produced - committed < Slots) {
      TBlock& block = Blocks[produced % Slots];
      Produce(block);
      {
        std::lock_guard<std::mutex> lock(Mutex);
        // Decoded is cleared before Queued publishes the block to the workers.
        block.Decoded = false;
        Queued = ++produced;
      }
      WorkAvailable.notify_one();
    }
    // Reached only when every block up to the limit is committed.
    if (committed == produced) break;
    const TBlock& block = Blocks[committed % Slots];
    {
      std::unique_lock<std::mutex> lock(Mutex);
      // Commits follow production order, so counters and reports do not depend on which worker
      // finishes first.
      BlockDecoded.wait(lock, [&] { return block.Decoded; });
    }
    ++committed;
    if (Commit(block, counters, reports, reference)) {
      stopped = true;
      break;
    }
  }
  if (stopped) {
    // Take back the blocks no worker has started and wait for those being decoded.
    std::unique_lock<std::mutex> lock(Mutex);
    Queued = Taken;
    BlockDecoded.wait(lock, [&] {
      for (int64_t b = committed; b < Taken; ++b)
        if (!Blocks[b % Slots].Decoded) return false;
      return true;
    });
    // Rewinds the information-bit generator to just after the last committed block, where the
    // sequential loop would also leave it; a commit has happened, so committed is at least 1.
    Rand15.SetState(Blocks[(committed - 1) % Slots].Rand15After);
  }
  return counters;
}

void TBlockLoop::WorkerMain(TFastDecoder& decoder) {
  std::unique_lock<std::mutex> lock(Mutex);
  for (;;) {
    WorkAvailable.wait(lock, [&] { return Closing || Taken < Queued; });
    if (Closing) return;
    TBlock& block = Blocks[Taken++ % Slots];
    lock.unlock();
    decoder.Decode(block.DecodedBits.data(), block.Llrs.data(), Iterations);
    lock.lock();
    block.Decoded = true;
    BlockDecoded.notify_one();
  }
}

void TBlockLoop::Produce(TBlock& block) {
  for (int32_t i = 0; i < K; ++i) block.InfoBits[i] = Rand15.Next() / 32767.0 > 0.5 ? 1 : 0;
  // Keeps the state after this block's information bits so that a stopped parallel run can rewind
  // to it.
  block.Rand15After = Rand15.GetState();
  Code.Encode(block.InfoBits.data(), block.CodeBits.data());
  Channel->Transmit(block.CodeBits.data(), block.Llrs.data(), N);
  int32_t errors = 0;
  for (int32_t i = 0; i < N; ++i) {
    // Transmit's LLRs favour bit 1 when positive and the decoders take the opposite sign, so each
    // is negated; a negative value then counts as a hard 1.
    block.Llrs[i] = -block.Llrs[i];
    errors += (block.Llrs[i] < 0.0f ? 1 : 0) != block.CodeBits[i];
  }
  block.ChErr = errors;
}

// Counts bit errors over the K information bits only, and a block error when any bit differs.
// Returns true once block errors reach maxBlockErr; with showStep 10, a report follows blocks 10,
// 20 and so on.
bool TBlockLoop::Commit(const TBlock& block, TPointCounters& counters, TReportWriter& reports,
                        const TClockReading& reference) const {
  counters.ChErr += block.ChErr;
  counters.ChBits += N;
  counters.Blocks += 1;
  int32_t errors = 0;
  for (int32_t i = 0; i < K; ++i) errors += block.DecodedBits[i] != block.InfoBits[i];
  counters.LDPCErr += errors;
  if (errors > 0) counters.LDPCBLErr += 1;
  counters.Bits += K;
  // A showStep of 0 writes no progress report.
  if (Params.showStep != 0 && counters.Blocks % Params.showStep == 0)
    reports.WriteReport(true, counters, reference);
  return counters.LDPCBLErr >= Params.maxBlockErr;
}
