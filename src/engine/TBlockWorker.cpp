/*
 * Does one TWork on the calling thread with this worker's own channel, decoder and buffers: a
 * count of accepted attempts for kChunksPerCount consecutive chunks of the noise stream, or a run
 * of blocks rebuilt from the generator state and noise position the work carries. Do fills in the
 * fields naming the work, does it, and stamps the time it took, which the executor uses as its
 * speed measure.
 */
#include "engine/TBlockWorker.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "code/TLDPCBlockDecoder.h"
#include "engine/BlockSteps.h"
#include "random/PolarSkip.h"

TBlockWorker::TBlockWorker(const TLDPCBlockDecoder& code,
                           std::shared_ptr<const TFastDecoderPlan> plan, int32_t kst,
                           int32_t iterations)
    : Code(code),
      K(code.GetDataLength()),
      Iterations(iterations),
      NoiseStream(static_cast<uint32_t>(kst)),
      Decoder(std::move(plan)),
      InfoBits(K),
      CodeBits(code.GetCodeLength()),
      DecodedBits(K),
      Llrs(code.GetCodeLength()) {
  // The seed is set once here; each run then moves the channel to its own noise position, so runs
  // do not depend on each other.
  Channel.SetSeed(kst);
}

TWorkDone TBlockWorker::Do(const TWork& work) {
  const auto start = std::chrono::steady_clock::now();
  // The answer starts as a copy of the work's identifying fields, so the coordinator can match it
  // to its point and blocks.
  TWorkDone done = AnswerTo(work);
  if (work.Kind == TWork::kCountChunks) {
    for (int32_t i = 0; i < TWork::kChunksPerCount; ++i)
      done.Accepted[i] = static_cast<int32_t>(NoiseStream.ChunkAccepted(work.Chunk + i));
  } else {
    MakeBlocks(work, done);
  }
  done.Nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count();
  return done;
}

// The blocks of a run follow each other in the information bits and in the noise stream, as in
// the sequential loop: the generator and the channel go on from one block to the next.
void TBlockWorker::MakeBlocks(const TWork& work, TWorkDone& done) {
  // Es/N0 is set only on the first run or when a new point brings a different value.
  if (!ChannelSet || !(Channel.GetEsN0() == work.EsN0)) {
    Channel.SetEsN0(work.EsN0);
    ChannelSet = true;
  }
  TRand15 rand15;
  rand15.SetState(work.Rand15State);
  // The noise starts at the chunk's first deviate plus Skip accepted attempts: the exact deviate
  // where the first block's noise starts.
  Channel.SetNoiseState(SeekDeviate(NoiseStream.ChunkStart(work.Chunk), work.Skip).State);
  // Counts holds kMaxRunBlocks entries; clamping keeps a longer or negative Blocks within it, a
  // negative one giving an empty run.
  const int64_t blocks = std::clamp<int64_t>(work.Blocks, 0, TWork::kMaxRunBlocks);
  for (int64_t b = 0; b < blocks; ++b) {
    TBlockCounts& counts = done.Counts[b];
    counts.ChErr =
        ::MakeBlock(rand15, Code, Channel, InfoBits.data(), CodeBits.data(), Llrs.data());
    Decoder.Decode(DecodedBits.data(), Llrs.data(), Iterations);
    counts.LDPCErr = CountBitErrors(DecodedBits.data(), InfoBits.data(), K);
  }
  done.Blocks = blocks;
}
