#include "engine/TBlockWorker.h"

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
  Channel.SetSeed(kst);
}

TWorkDone TBlockWorker::Do(const TWork& work) {
  TWorkDone done;
  done.Kind = work.Kind;
  done.Block = work.Block;
  done.Point = work.Point;
  done.Chunk = work.Chunk;
  if (work.Kind == TWork::kCountChunks) {
    for (int32_t i = 0; i < TWork::kChunksPerCount; ++i)
      done.Accepted[i] = static_cast<int32_t>(NoiseStream.ChunkAccepted(work.Chunk + i));
  } else {
    MakeBlock(work, done);
  }
  return done;
}

void TBlockWorker::MakeBlock(const TWork& work, TWorkDone& done) {
  if (!ChannelSet || !(Channel.GetEsN0() == work.EsN0)) {
    Channel.SetEsN0(work.EsN0);
    ChannelSet = true;
  }
  TRand15 rand15;
  rand15.SetState(work.Rand15State);
  Channel.SetNoiseState(SeekDeviate(NoiseStream.ChunkStart(work.Chunk), work.Skip).State);
  done.ChErr = ::MakeBlock(rand15, Code, Channel, InfoBits.data(), CodeBits.data(), Llrs.data());
  Decoder.Decode(DecodedBits.data(), Llrs.data(), Iterations);
  done.LDPCErr = CountBitErrors(DecodedBits.data(), InfoBits.data(), K);
}
