#pragma once

#include <cstdint>
#include <cstdio>

#include "channel/CChannel.h"

// BPSK (bit 0 -> -1, bit 1 -> +1, symbol energy 1) over additive white Gaussian noise.
class CChannelAWGN_BPSK : public CChannel {
 public:
  CChannelAWGN_BPSK();
  ~CChannelAWGN_BPSK() override = default;

  void TransmitScaled(const int32_t* bits, float* out, int32_t count) override;
  void Transmit(const int32_t* bits, float* llr, int32_t count) override;
  void PrintParams(FILE* stream) override;
  bool Init() override;

 protected:
  int32_t BitsPerSymbol;
  int32_t SymbolCount;
};
