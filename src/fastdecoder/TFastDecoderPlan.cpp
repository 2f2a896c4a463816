#include "fastdecoder/TFastDecoderPlan.h"

#include <algorithm>
#include <numeric>

#include "code/TLDPCBlockDecoder.h"

namespace {

// Edges per chunk: the work arrays of a chunk stay in the first-level cache.
constexpr int32_t kChunkEdges = 512;

// The order in which checks are gathered into groups, in rows: with q = M / kGroupSize, row r
// holds the checks r + q s for s = 0 .. kGroupSize - 1. The information bits of a table row meet
// the checks of a row in the order of s, and so do the parity bits r + q s and r + q s - 1; so
// neighbouring checks of a row read and write neighbouring values. Codes of other sizes keep
// check order, in rows of one group.
struct TGroupingOrder {
  std::vector<int32_t> Checks;
  int32_t RowLength = TCheckGroups::kLanes;
};

TGroupingOrder GroupingOrder(int32_t m) {
  TGroupingOrder order;
  order.Checks.resize(m);
  std::iota(order.Checks.begin(), order.Checks.end(), 0);
  if (m % kGroupSize == 0 && kGroupSize % TCheckGroups::kLanes == 0) {
    const int32_t q = m / kGroupSize;
    for (int32_t r = 0; r < q; ++r)
      for (int32_t s = 0; s < kGroupSize; ++s) order.Checks[r * kGroupSize + s] = r + q * s;
    order.RowLength = kGroupSize;
  }
  return order;
}

}  // namespace

TFastDecoderPlan::TFastDecoderPlan(const TLDPCBlockDecoder& code, const TPhiKernel& kernel)
    : PhiKernel(&kernel),
      DecodeGroups(CheckGroupDecoderFor(kernel)),
      N(code.GetCodeLength()),
      K(code.GetDataLength()),
      M(code.GetCodeLength() - code.GetDataLength()) {
  const TGroupingOrder grouping = GroupingOrder(M);
  BitPosition.resize(N);
  std::iota(BitPosition.begin(), BitPosition.end(), 0);
  for (int32_t i = 0; i < M; ++i) BitPosition[K + grouping.Checks[i]] = K + i;

  CheckStart.resize(M + 1);
  int32_t widest = 0;
  for (int32_t c = 0; c < M; ++c) {
    CheckStart[c + 1] = CheckStart[c] + code.GetCheckNode(c)[0];
    widest = std::max(widest, code.GetCheckNode(c)[0]);
  }
  EdgeBit.resize(CheckStart[M]);
  for (int32_t c = 0; c < M; ++c)
    for (int32_t e = CheckStart[c]; e < CheckStart[c + 1]; ++e)
      EdgeBit[e] = BitPosition[code.GetCheckNode(c)[1 + e - CheckStart[c]]];

  PlanPosteriorSums(LayOutChecks(code, grouping.Checks, grouping.RowLength));
  WorkEdges = std::max(kChunkEdges, widest);
}

// Puts the checks in groups and chunks and lays out their bits and messages; returns where the
// message of each edge (in check order) is kept among the messages.
std::vector<int32_t> TFastDecoderPlan::LayOutChecks(const TLDPCBlockDecoder& code,
                                                    const std::vector<int32_t>& order,
                                                    int32_t rowLength) {
  // Eight checks of one degree consecutive in that order make a group the kernel's group decoder
  // decodes side by side (the place of its first check in the order is kept); every other check
  // goes to the chunks.
  std::vector<int32_t> groupFirst;
  std::vector<int32_t> chunked;
  for (int32_t i = 0; i < M; i += TCheckGroups::kLanes) {
    const int32_t end = std::min(M, i + TCheckGroups::kLanes);
    const int32_t degree = code.GetCheckNode(order[i])[0];
    bool uniform = DecodeGroups != nullptr && end - i == TCheckGroups::kLanes &&
                   degree <= TCheckGroups::kMaxDegree;
    for (int32_t k = i; k < end; ++k) uniform = uniform && code.GetCheckNode(order[k])[0] == degree;
    if (uniform)
      groupFirst.push_back(i);
    else
      chunked.insert(chunked.end(), order.begin() + i, order.begin() + end);
  }
  Groups.Count = static_cast<int32_t>(groupFirst.size());

  // Where the message of each edge (in check order) is kept: the chunks' edges first.
  std::vector<int32_t> messageOf(CheckStart[M]);
  ChunkCheckStart.push_back(0);
  for (int32_t c : chunked) {
    for (int32_t e = CheckStart[c]; e < CheckStart[c + 1]; ++e) {
      messageOf[e] = static_cast<int32_t>(ChunkEdgeBit.size());
      ChunkEdgeBit.push_back(EdgeBit[e]);
    }
    ChunkCheckStart.push_back(static_cast<int32_t>(ChunkEdgeBit.size()));
  }
  const int32_t chunkEdges = static_cast<int32_t>(ChunkEdgeBit.size());
  // The groups' bits and messages by row of the order, slot after slot: a row has as many slots
  // as the widest of its groups, and slot j of the check at place s of a row starting at
  // rowStart[r] at rowStart[r] + j * RowLength + s (places of chunked checks stay unused).
  const int32_t rows = (M + rowLength - 1) / rowLength;
  std::vector<int32_t> rowStart(rows + 1, 0);
  for (int32_t first : groupFirst) {
    const int32_t r = first / rowLength;
    rowStart[r + 1] = std::max(rowStart[r + 1], code.GetCheckNode(order[first])[0] * rowLength);
  }
  std::partial_sum(rowStart.begin(), rowStart.end(), rowStart.begin());
  GroupBit.assign(rowStart[rows], 0);
  MessageCount = chunkEdges + rowStart[rows];
  GroupStart.resize(Groups.Count);
  GroupDegree.resize(Groups.Count);
  GroupConsecutive.assign(Groups.Count, 0);
  for (int32_t g = 0; g < Groups.Count; ++g) {
    const int32_t first = groupFirst[g];
    GroupStart[g] = rowStart[first / rowLength] + first % rowLength;
    GroupDegree[g] = code.GetCheckNode(order[first])[0];
    for (int32_t j = 0; j < GroupDegree[g]; ++j) {
      int32_t* bit = GroupBit.data() + GroupStart[g] + j * rowLength;
      for (int32_t l = 0; l < TCheckGroups::kLanes; ++l) {
        const int32_t e = CheckStart[order[first + l]] + j;
        bit[l] = EdgeBit[e];
        messageOf[e] = chunkEdges + GroupStart[g] + j * rowLength + l;
      }
      bool consecutive = true;
      for (int32_t l = 1; l < TCheckGroups::kLanes; ++l)
        consecutive = consecutive && bit[l] == bit[0] + l;
      if (consecutive) GroupConsecutive[g] |= uint32_t{1} << j;
    }
  }
  Groups.SlotStride = rowLength;
  Groups.Start = GroupStart.data();
  Groups.Bit = GroupBit.data();
  Groups.Degree = GroupDegree.data();
  Groups.Consecutive = GroupConsecutive.data();
  GroupMessageStart = chunkEdges;

  // Chunks of the chunked checks, small enough for their work arrays to stay in cache.
  const int32_t chunkedCount = static_cast<int32_t>(chunked.size());
  for (int32_t i = 0; i < chunkedCount;) {
    ChunkStart.push_back(i);
    const int32_t first = i;
    while (i < chunkedCount &&
           (i == first || ChunkCheckStart[i + 1] - ChunkCheckStart[first] <= kChunkEdges))
      ++i;
  }
  ChunkStart.push_back(chunkedCount);
  return messageOf;
}

// The lists each bit's posterior is summed from, given where each edge's message is kept.
void TFastDecoderPlan::PlanPosteriorSums(const std::vector<int32_t>& messageOf) {
  const int32_t edges = CheckStart[M];
  // Each bit's messages in check order: the edges are in check order already.
  BitStart.assign(N + 1, 0);
  for (int32_t e = 0; e < edges; ++e) ++BitStart[EdgeBit[e] + 1];
  std::partial_sum(BitStart.begin(), BitStart.end(), BitStart.begin());
  BitMessage.resize(edges);
  std::vector<int32_t> filled(BitStart.begin(), BitStart.end() - 1);
  for (int32_t e = 0; e < edges; ++e) BitMessage[filled[EdgeBit[e]]++] = messageOf[e];
  // Runs of kSumLanes positions of one degree whose k-th messages lie side by side, for every k,
  // are summed as vectors.
  for (int32_t p = 0; p + kSumLanes <= N; p += kSumLanes) {
    const int32_t degree = BitStart[p + 1] - BitStart[p];
    bool sideBySide = true;
    for (int32_t l = 1; l < kSumLanes; ++l) {
      sideBySide = sideBySide && BitStart[p + l + 1] - BitStart[p + l] == degree;
      for (int32_t k = 0; sideBySide && k < degree; ++k)
        sideBySide = BitMessage[BitStart[p + l] + k] == BitMessage[BitStart[p] + k] + l;
    }
    if (sideBySide) {
      SideBySide.push_back(p);
      for (int32_t k = 0; k < degree; ++k) SideBySide.push_back(BitMessage[BitStart[p] + k]);
    }
  }
}
