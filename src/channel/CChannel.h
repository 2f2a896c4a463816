#pragma once

#include <cstdint>
#include <cstdio>

#include "random/CRandom.h"

// Abstract channel: owns the noise generator and derives the noise level from Es/N0 (dB).
class CChannel {
 public:
  CChannel();
  virtual ~CChannel();
  CChannel(const CChannel&) = delete;
  CChannel& operator=(const CChannel&) = delete;

  // Writes count received values, each the LLR scaled by 7 (positive favours bit 1).
  virtual void TransmitScaled(const int32_t* bits, float* out, int32_t count) = 0;
  // Writes one LLR per bit (positive favours bit 1), drawing one Gaussian deviate per bit.
  virtual void Transmit(const int32_t* bits, float* llr, int32_t count) = 0;
  virtual void PrintParams(FILE* stream);
  // Reseeds the generator from kst and derives Sigma and LlrScale from EsN0; always true.
  virtual bool Init();

  // Takes effect at the next Init.
  void SetSeed(int32_t seed);
  // Stores Es/N0 in dB and runs Init.
  bool SetEsN0(float esN0);

  float GetSigma() const { return Sigma; }
  float GetLlrScale() const { return LlrScale; }
  float GetEsN0() const { return EsN0; }
  int32_t GetSeed() const { return kst; }

 protected:
  float Sigma = 0.0f;
  CRandom* Rng;
  float EsN0 = 0.0f;
  float LlrScale = 0.0f;
  int32_t kst = 0;
};
