#pragma once

#include <cmath>
#include <vector>

#include "LdpcTestSupport.h"
#include "channel/CChannelAWGN_BPSK.h"

namespace ldpctest {

// A codeword of random bits sent through the AWGN channel at `ebN0` dB, as the decoder receives
// it (negated LLRs, positive favouring 0).
struct TNoisyBlock {
  std::vector<int32_t> Info;
  std::vector<float> Llr;
};

inline TNoisyBlock NoisyBlock(const TLDPCBlockDecoder& code, float ebN0, int32_t seed) {
  TNoisyBlock block{RandomInfo(static_cast<uint32_t>(seed)), std::vector<float>(kN)};
  std::vector<int32_t> word(kN);
  code.Encode(block.Info.data(), word.data());
  CChannelAWGN_BPSK channel;
  channel.SetSeed(seed);
  channel.SetEsN0(static_cast<float>(ebN0 + 10.0 * std::log10(0.5)));
  channel.Transmit(word.data(), block.Llr.data(), kN);
  for (float& v : block.Llr) v = -v;
  return block;
}

}  // namespace ldpctest
