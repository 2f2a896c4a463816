#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "channel/CChannelAWGN_BPSK.h"
#include "engine/TWork.h"
#include "fastdecoder/TFastDecoder.h"
#include "random/TDeviateIndex.h"
#include "random/TRand15.h"

class TLDPCBlockDecoder;

// Does one TWork at a time with its own channel, decoder and buffers. A run of blocks is made
// from the number of its first block alone, exactly as the sequential loop makes it: the
// information bits from the generator state the work carries, the noise from the deviate where
// the first block's noise starts, found from the chunk and the count of deviates to skip in it. The
// decoder's plan may be shared with other workers.
class TBlockWorker {
 public:
  TBlockWorker(const TLDPCBlockDecoder& code, std::shared_ptr<const TFastDecoderPlan> plan,
               int32_t kst, int32_t iterations);

  TWorkDone Do(const TWork& work);

 private:
  void MakeBlocks(const TWork& work, TWorkDone& done);

  const TLDPCBlockDecoder& Code;
  const int32_t K;
  const int32_t Iterations;
  const TDeviateIndex NoiseStream;
  CChannelAWGN_BPSK Channel;
  bool ChannelSet = false;  // whether the channel has been set to an Es/N0 yet
  TFastDecoder Decoder;
  std::vector<int32_t> InfoBits;
  std::vector<int32_t> CodeBits;
  std::vector<int32_t> DecodedBits;
  std::vector<float> Llrs;
};
