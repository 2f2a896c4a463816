#pragma once

#include <cmath>
#include <vector>

#include "LdpcTestSupport.h"
#include "channel/CChannelAWGN_BPSK.h"

namespace ldpctest {

// A codeword of random bits of the code sent through the AWGN channel at `ebN0` dB, as the
// decoder receives it (negated LLRs, positive favouring 0).
struct TNoisyBlock {
  std::vector<int32_t> Info;
  std::vector<float> Llr;
};

inline TNoisyBlock NoisyBlock(const TLDPCBlockDecoder& code, float ebN0, int32_t seed) {
  const int32_t n = code.GetCodeLength();
  const int32_t k = code.GetDataLength();
  TNoisyBlock block{RandomInfo(static_cast<uint32_t>(seed), k),
                    std::vector<float>(static_cast<size_t>(n))};
  std::vector<int32_t> word(static_cast<size_t>(n));
  code.Encode(block.Info.data(), word.data());
  CChannelAWGN_BPSK channel;
  channel.SetSeed(seed);
  const double rate = static_cast<double>(k) / static_cast<double>(n);
  channel.SetEsN0(static_cast<float>(ebN0 + 10.0 * std::log10(rate)));
  channel.Transmit(word.data(), block.Llr.data(), n);
  for (float& v : block.Llr) v = -v;
  return block;
}

}  // namespace ldpctest
