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

  // Es/N0 in dB at which the symbol error probability reaches the target (bisection, -20..14 dB).
  virtual float FindEsN0(double targetErrorRate) = 0;
  virtual double GetBitErrorRate(float esN0) = 0;
  // Uncoded symbol error probability at Es/N0 in dB.
  virtual double GetSymbolErrorRate(float esN0) = 0;
  // Cutoff rate of the channel with quantised output, bits per channel use.
  virtual float GetCutoffRate() = 0;
  // Mutual information between equiprobable input and quantised output, bits per channel use.
  virtual float GetMutualInformation() = 0;
  // Writes count received values, each the LLR scaled by 7 (positive favours bit 1).
  virtual void TransmitScaled(const int32_t* bits, float* out, int32_t count) = 0;
  // Writes one LLR per bit (positive favours bit 1), drawing one Gaussian deviate per bit.
  virtual void Transmit(const int32_t* bits, float* llr, int32_t count) = 0;
  // Writes the quantiser level of one noisy received value of bit 0.
  virtual void TransmitQuantized(float* out) = 0;
  virtual void PrintParams(FILE* stream);
  // Reseeds the generator from kst and derives Sigma and LlrScale from EsN0; always true.
  virtual bool Init();

  // Takes effect at the next Init.
  void SetSeed(int32_t seed);
  // Sets the noise generator, seeded by Init, to a state of its stream (e.g. where a block's
  // noise starts), so that transmission goes on from there.
  void SetNoiseState(const TRandomState& state) { Rng->SetState(state); }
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
