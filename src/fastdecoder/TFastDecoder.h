#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fastdecoder/TFastDecoderPlan.h"

// The decoder of TLDPCBlockDecoder, computed faster with identical results. Each check depends
// only on the previous iteration's posteriors, so the checks are decoded in an order chosen for
// the memory (TFastDecoderPlan): groups of eight whose neighbouring lanes read neighbouring
// posteriors, decoded side by side by the kernel's group decoder, and the rest in small chunks
// that stay in cache. Phi of each edge's value is evaluated once per iteration and reused for the
// check's sum and for its outgoing message, in batches by a (vector) kernel. Once every message
// is made, each bit's posterior is summed from its messages in check order. Every stored value,
// every rounding and every order of addition are those of TLDPCBlockDecoder::Decode. Each object
// decodes one block at a time, with its own messages, posteriors and work arrays; several objects
// may decode in parallel with one plan.
class TFastDecoder {
 public:
  explicit TFastDecoder(std::shared_ptr<const TFastDecoderPlan> plan);

  // Decodes N LLRs (positive favours bit 0) into K bits with at most `iterations` iterations,
  // as TLDPCBlockDecoder::Decode does; returns the number of iterations run.
  int32_t Decode(int32_t* out, const float* llr, int32_t iterations);

  // The N a-posteriori LLRs of the last Decode that ran an iteration, in code-bit order.
  std::vector<float> Posteriors() const;

 private:
  void DecodeChunk(int32_t first, int32_t end);
  void SumPosteriors();
  bool SyndromeIsZero() const;

  std::shared_ptr<const TFastDecoderPlan> Plan;
  std::vector<float> Message;     // the check-to-bit messages, where the plan keeps each
  std::vector<float> ChannelLlr;  // the channel LLRs by position
  std::vector<float> Posterior;   // by position: of the previous iteration, then of this one
  std::vector<int32_t> HardBits;  // hard decisions of the information bits after the last iteration
  // Per-chunk work arrays, by edge: its value t (posterior minus its last message), Phi(t) and
  // the kernel's bound on it, the argument x whose Phi is the outgoing message's magnitude, and
  // that magnitude.
  std::vector<float> EdgeValue;
  std::vector<double> PhiOfValue;
  std::vector<double> PhiBound;
  std::vector<float> MagnitudeArgument;
  std::vector<float> MessageMagnitude;
  std::vector<char> SumPositive;  // sign of each check's sum, by check within the chunk
};
