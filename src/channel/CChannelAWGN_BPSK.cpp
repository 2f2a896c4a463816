#include "channel/CChannelAWGN_BPSK.h"

CChannelAWGN_BPSK::CChannelAWGN_BPSK() : BitsPerSymbol(1), SymbolCount(2) {}

void CChannelAWGN_BPSK::TransmitScaled(const int32_t* bits, float* out, int32_t count) {
  CRandom& rng = *Rng;
  const double sigma = Sigma;
  const double scale = 7 * static_cast<double>(LlrScale);
  for (int32_t i = 0; i < count; ++i) {
    const double r = rng.Gauss() * sigma + (2 * bits[i] - 1);
    out[i] = static_cast<float>(r * scale);
  }
}

void CChannelAWGN_BPSK::Transmit(const int32_t* bits, float* llr, int32_t count) {
  CRandom& rng = *Rng;
  const double sigma = Sigma;
  for (int32_t i = 0; i < count; ++i) {
    const double y = static_cast<float>(rng.Gauss() * sigma + (2 * bits[i] - 1));
    llr[i] = static_cast<float>(((y + y) / sigma) / sigma);
  }
}

void CChannelAWGN_BPSK::PrintParams(FILE* stream) {
  CChannel::PrintParams(stream);
  std::fprintf(stream,
               "\xCA\xE0\xED\xE0\xEB \xF1 \xE0\xE4\xE4\xE8\xF2\xE8\xE2\xED\xFB\xEC "
               "\xE1\xE5\xEB\xFB\xEC \xE3\xE0\xF3\xF1\xF1\xEE\xE2\xF1\xEA\xE8\xEC "
               "\xF8\xF3\xEC\xEE\xEC \xE8 \xE4\xE2\xEE\xE8\xF7\xED\xEE\xE9 "
               "\xF4\xE0\xE7\xEE\xE2\xEE\xE9 \xEC\xEE\xE4\xF3\xEB\xFF\xF6\xE8\xE5\xE9\n");
}

bool CChannelAWGN_BPSK::Init() {
  CChannel::Init();
  return true;
}
