#pragma once

#include <cstdint>
#include <vector>

#include "fastdecoder/CheckGroupDecoders.h"
#include "fastdecoder/TCheckGroups.h"
#include "phi/TPhiKernel.h"

class TLDPCBlockDecoder;

// What TFastDecoder reads and never writes, worked out once from the code and the kernel: the
// place of each code bit's posterior, the checks in groups and chunks with their bits, the place
// of each message, and the lists each posterior is summed from. Immutable once built, so that
// every decoder of a run, in any thread, decodes with the same plan.
class TFastDecoderPlan {
 public:
  // Posteriors summed side by side.
  static constexpr int32_t kSumLanes = 8;

  explicit TFastDecoderPlan(const TLDPCBlockDecoder& code,
                            const TPhiKernel& kernel = TPhiKernel::Best());
  TFastDecoderPlan(const TFastDecoderPlan&) = delete;
  TFastDecoderPlan& operator=(const TFastDecoderPlan&) = delete;

  // Checks the kernel's group decoder decodes side by side; the others are decoded in chunks.
  int32_t GroupedChecks() const { return Groups.Count * TCheckGroups::kLanes; }

 private:
  friend class TFastDecoder;

  std::vector<int32_t> LayOutChecks(const TLDPCBlockDecoder& code,
                                    const std::vector<int32_t>& order, int32_t rowLength);
  void PlanPosteriorSums(const std::vector<int32_t>& messageOf);

  const TPhiKernel* PhiKernel;
  TCheckGroupDecoder DecodeGroups;  // the kernel's, or null: then every check is chunked
  int32_t N;
  int32_t K;
  int32_t M;
  // Where each code bit's posterior is kept: the information bits in place, the parity bits in
  // the order of the checks' groups (GroupingOrder), so that the checks of a group read
  // neighbouring posteriors.
  std::vector<int32_t> BitPosition;
  std::vector<int32_t> CheckStart;  // M + 1 offsets into EdgeBit
  std::vector<int32_t> EdgeBit;     // position of each edge's bit, edges in check order
  TCheckGroups Groups;
  std::vector<int32_t> GroupStart;
  std::vector<int32_t> GroupBit;
  std::vector<int32_t> GroupDegree;
  std::vector<uint32_t> GroupConsecutive;
  // The checks that are not in groups, decoded in chunks: the edges of the i-th at
  // [ChunkCheckStart[i], ChunkCheckStart[i + 1]) of ChunkEdgeBit and of the messages; chunk k
  // holds those from ChunkStart[k] to ChunkStart[k + 1].
  std::vector<int32_t> ChunkCheckStart;
  std::vector<int32_t> ChunkEdgeBit;
  std::vector<int32_t> ChunkStart;
  // The check-to-bit messages, MessageCount of them: those of the chunks' edges, then from
  // GroupMessageStart on those of the groups in their own order (TCheckGroups).
  int32_t MessageCount = 0;
  int32_t GroupMessageStart = 0;
  // Where each bit's messages are, in increasing check order: those of the bit at position p at
  // [BitStart[p], BitStart[p + 1]).
  std::vector<int32_t> BitStart;
  std::vector<int32_t> BitMessage;
  // The runs of positions summed side by side: the run's first position, then where its bits'
  // k-th messages start, for each k.
  std::vector<int32_t> SideBySide;
  // Edges of the largest chunk (or the widest check), the size of a decoder's work arrays.
  int32_t WorkEdges = 0;
};
