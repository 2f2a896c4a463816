#pragma once

#include <cstdint>
#include <vector>

#include "fastdecoder/CheckGroupDecoders.h"
#include "fastdecoder/TCheckGroups.h"
#include "phi/TPhiKernel.h"

class TLDPCBlockDecoder;

// The decoder of TLDPCBlockDecoder, computed faster with identical results. Each check depends
// only on the previous iteration's posteriors, so the checks are decoded in an order chosen for
// the memory: groups of eight whose neighbouring lanes read neighbouring posteriors, decoded side
// by side by the kernel, and the rest in small chunks that stay in cache. Phi of each edge's value
// is evaluated once per iteration and reused for the check's sum and for its outgoing message, in
// batches by a (vector) kernel. Once every message is made, each bit's posterior is summed from
// its messages in check order. Every stored value, every rounding and every order of addition are
// those of TLDPCBlockDecoder::Decode. Each object decodes one block at a time; several objects may
// decode in parallel.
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
  std::vector<int32_t> LayOutChecks(const TLDPCBlockDecoder& code,
                                    const std::vector<int32_t>& order, int32_t rowLength);
  void PlanPosteriorSums(const std::vector<int32_t>& messageOf);
  void DecodeChunk(int32_t first, int32_t end);
  void SumPosteriors();
  bool SyndromeIsZero() const;

  const TPhiKernel* PhiKernel;
  TCheckGroupDecoder DecodeGroups;  // the kernel's, or null: then every check is chunked
  int32_t N;
  int32_t K;
  int32_t M;
  // Where each code bit's posterior is kept: the information bits in place, the parity bits in
  // the order of the checks' groups (see the constructor), so that the checks of a group read
  // neighbouring posteriors.
  std::vector<int32_t> BitPosition;
  std::vector<int32_t> CheckStart;  // M + 1 offsets into EdgeBit
  std::vector<int32_t> EdgeBit;     // position of each edge's bit, edges in check order
  TCheckGroups Groups;
  int32_t GroupMessageStart = 0;  // where the groups' messages start in Message
  std::vector<int32_t> GroupStart;
  std::vector<int32_t> GroupBit;
  std::vector<uint8_t> GroupConsecutive;
  // The checks that are not in groups, decoded in chunks: the edges of the i-th at
  // [ChunkCheckStart[i], ChunkCheckStart[i + 1]) of ChunkEdgeBit and of Message; chunk k holds
  // those from ChunkStart[k] to ChunkStart[k + 1].
  std::vector<int32_t> ChunkCheckStart;
  std::vector<int32_t> ChunkEdgeBit;
  std::vector<int32_t> ChunkStart;
  // The check-to-bit messages: those of the chunks' edges, then those of the groups in their own
  // order (TCheckGroups).
  std::vector<float> Message;
  // Where each bit's messages are in Message, in increasing check order: those of the bit at
  // position p at [BitStart[p], BitStart[p + 1]).
  std::vector<int32_t> BitStart;
  std::vector<int32_t> BitMessage;
  // The runs of positions summed side by side: the run's first position, then where its bits'
  // k-th messages start, for each k.
  std::vector<int32_t> SideBySide;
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
