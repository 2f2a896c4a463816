/*
 * Keeps a channel's Es/N0 and seed. Each Init reseeds the owned generator from kst and derives the
 * noise deviation Sigma and the scaling LlrScale = 2/Sigma² from Es/N0.
 */
#include "channel/CChannel.h"

#include <cmath>

CChannel::CChannel() : Rng(new CRandom) {}

CChannel::~CChannel() {
  delete Rng;
}

void CChannel::PrintParams(FILE* stream) {
  std::fprintf(stream,
               "\n\xCF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xFB \xEA\xE0\xED\xE0\xEB\xE0 "
               "\xF1\xE2\xFF\xE7\xE8:\n");
  std::fprintf(stream,
               "\xCE\xF2\xED\xEE\xF8\xE5\xED\xE8\xE5 \xF1\xE8\xE3\xED\xE0\xEB/\xF8\xF3\xEC: "
               "EsN0=%6.2f \xE4\xC1\n",
               static_cast<double>(EsN0));
  std::fprintf(stream,
               "\xC8\xED\xE8\xF6\xE8\xE0\xEB\xE8\xE7\xE0\xF6\xE8\xFF \xE4\xE0\xF2\xF7\xE8\xEA\xE0 "
               "\xF1\xEB\xF3\xF7\xE0\xE9\xED\xFB\xF5 \xF7\xE8\xF1\xE5\xEB: kst=%d\n",
               static_cast<int>(kst));
}

bool CChannel::Init() {
  Rng->Init(static_cast<uint32_t>(kst));
  // Sigma = sqrt(0.5 / 10^(EsN0/10)): EsN0 0 dB gives Sigma ≈ 0.707 and LlrScale 4; 3 dB gives
  // Sigma about 0.501 and LlrScale 7.98.
  const double t = EsN0 / 10.0;
  const double p = std::pow(10.0, t);
  Sigma = static_cast<float>(std::sqrt(0.5 / p));
  LlrScale = static_cast<float>((2.0 / Sigma) / Sigma);
  return true;
}

// The new seed takes effect only at the next Init, which SetEsN0 calls.
void CChannel::SetSeed(int32_t seed) {
  kst = seed;
}

bool CChannel::SetEsN0(float esN0) {
  EsN0 = esN0;
  return Init();
}
