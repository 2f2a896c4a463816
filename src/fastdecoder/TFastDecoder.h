#pragma once

#include <cstdint>
#include <vector>

#include "phi/TPhiKernel.h"

class TLDPCBlockDecoder;

// The decoder of TLDPCBlockDecoder, computed faster with identical results: the edges are kept
// in flat arrays in check order, Phi of each edge's value is evaluated once per iteration and
// reused for the check's sum and for its outgoing message, checks are processed in small chunks
// that stay in cache, and Phi is evaluated in batches by a (vector) kernel. Every stored value,
// every rounding and every order of addition are those of TLDPCBlockDecoder::Decode. Each object
// decodes one block at a time; several objects may decode in parallel.
class TFastDecoder {
 public:
  explicit TFastDecoder(const TLDPCBlockDecoder& code,
                        const TPhiKernel& kernel = TPhiKernel::Best());
  TFastDecoder(const TFastDecoder&) = delete;
  TFastDecoder& operator=(const TFastDecoder&) = delete;

  // Decodes N LLRs (positive favours bit 0) into K bits with at most `iterations` iterations,
  // as TLDPCBlockDecoder::Decode does; returns the number of iterations run.
  int32_t Decode(int32_t* out, const float* llr, int32_t iterations);

  const TPhiKernel& Kernel() const { return *PhiKernel; }

 private:
  void DecodeChunk(int32_t firstCheck, int32_t endCheck);
  void SumPosteriors();
  bool SyndromeIsZero() const;

  const TPhiKernel* PhiKernel;
  int32_t N;
  int32_t K;
  int32_t M;
  std::vector<int32_t> CheckStart;  // M + 1 offsets into the edge arrays
  // Checks [GroupFirst, GroupEnd) are decoded in groups by the kernel, the others in chunks.
  int32_t GroupFirst = 0;
  int32_t GroupEnd = 0;
  TCheckGroups Groups;
  std::vector<int32_t> GroupBit;
  std::vector<int32_t> ChunkStart;  // first check of each chunk
  std::vector<int32_t> ChunkEnd;    // end of each chunk
  int32_t ChunksBeforeGroups = 0;
  std::vector<int32_t> EdgeBit;  // code bit of each edge, in check order
  // The check-to-bit messages: of each edge in check order (those of the chunks), then of the
  // groups in their own order (TCheckGroups).
  std::vector<float> Message;
  // Where each bit's messages are in Message, in increasing check order: those of bit v at
  // [BitStart[v], BitStart[v + 1]).
  std::vector<int32_t> BitStart;
  std::vector<int32_t> BitMessage;
  std::vector<float> Posterior;   // posteriors of the previous iteration, then of this one
  std::vector<int32_t> HardBits;  // hard decisions of the information bits after the last iteration
  const float* Llr = nullptr;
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
