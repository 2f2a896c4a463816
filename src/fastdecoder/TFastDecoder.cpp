#include "fastdecoder/TFastDecoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include "checknode/CheckNodeArithmetic.h"
#include "code/DVBS2Rate12Table.h"
#include "code/TLDPCBlockDecoder.h"

namespace {

// Edges per chunk: the work arrays of a chunk stay in the first-level cache.
constexpr int32_t kChunkEdges = 512;
// Posteriors summed side by side.
constexpr int32_t kSumLanes = 8;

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

TFastDecoder::TFastDecoder(const TLDPCBlockDecoder& code, const TPhiKernel& kernel)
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

  // The chunks' work arrays.
  const int32_t workEdges = std::max(kChunkEdges, widest);

  ChannelLlr.resize(N);
  Posterior.resize(N);
  HardBits.resize(K);
  EdgeValue.resize(workEdges);
  PhiOfValue.resize(workEdges);
  PhiBound.resize(workEdges);
  MagnitudeArgument.resize(workEdges);
  MessageMagnitude.resize(workEdges);
  SumPositive.resize(workEdges);
}

// Puts the checks in groups and chunks and lays out their bits and messages; returns where the
// message of each edge (in check order) is kept in Message.
std::vector<int32_t> TFastDecoder::LayOutChecks(const TLDPCBlockDecoder& code,
                                                const std::vector<int32_t>& order,
                                                int32_t rowLength) {
  // Eight checks of degree 7 consecutive in that order make a group the kernel decodes side by
  // side (the place of its first check in the order is kept); every other check goes to the
  // chunks.
  std::vector<int32_t> groupFirst;
  std::vector<int32_t> chunked;
  for (int32_t i = 0; i < M; i += TCheckGroups::kLanes) {
    const int32_t end = std::min(M, i + TCheckGroups::kLanes);
    bool uniform = DecodeGroups != nullptr && end - i == TCheckGroups::kLanes;
    for (int32_t k = i; k < end; ++k)
      uniform = uniform && code.GetCheckNode(order[k])[0] == TCheckGroups::kDegree;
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
  // The groups' bits and messages by row of the order, slot after slot: slot j of the check at
  // place s of row r at (r * kDegree + j) * RowLength + s (places of chunked checks stay unused).
  const int32_t rows = Groups.Count > 0 ? (M + rowLength - 1) / rowLength : 0;
  const int32_t groupStorage = rows * TCheckGroups::kDegree * rowLength;
  GroupBit.assign(groupStorage, 0);
  Message.resize(chunkEdges + groupStorage);
  GroupStart.resize(Groups.Count);
  GroupConsecutive.assign(Groups.Count, 0);
  for (int32_t g = 0; g < Groups.Count; ++g) {
    const int32_t first = groupFirst[g];
    GroupStart[g] = first / rowLength * TCheckGroups::kDegree * rowLength + first % rowLength;
    for (int32_t j = 0; j < TCheckGroups::kDegree; ++j) {
      int32_t* bit = GroupBit.data() + GroupStart[g] + j * rowLength;
      for (int32_t l = 0; l < TCheckGroups::kLanes; ++l) {
        const int32_t e = CheckStart[order[first + l]] + j;
        bit[l] = EdgeBit[e];
        messageOf[e] = chunkEdges + GroupStart[g] + j * rowLength + l;
      }
      bool consecutive = true;
      for (int32_t l = 1; l < TCheckGroups::kLanes; ++l)
        consecutive = consecutive && bit[l] == bit[0] + l;
      if (consecutive) GroupConsecutive[g] |= static_cast<uint8_t>(1u << j);
    }
  }
  Groups.SlotStride = rowLength;
  Groups.Start = GroupStart.data();
  Groups.Bit = GroupBit.data();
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
void TFastDecoder::PlanPosteriorSums(const std::vector<int32_t>& messageOf) {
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

int32_t TFastDecoder::Decode(int32_t* out, const float* llr, int32_t iterations) {
  int32_t run = 0;
  if (iterations > 0) {
    for (int32_t v = 0; v < N; ++v) ChannelLlr[BitPosition[v]] = llr[v];
    Posterior = ChannelLlr;
    std::fill(Message.begin(), Message.end(), 0.0f);
    bool satisfied = false;
    while (run < iterations && !satisfied) {
      for (size_t chunk = 0; chunk + 1 < ChunkStart.size(); ++chunk)
        DecodeChunk(ChunkStart[chunk], ChunkStart[chunk + 1]);
      if (Groups.Count > 0)
        DecodeGroups(Groups, Posterior.data(), Message.data() + GroupMessageStart);
      SumPosteriors();
      ++run;
      satisfied = SyndromeIsZero();
    }
    for (int32_t k = 0; k < K; ++k) HardBits[k] = Posterior[BitPosition[k]] < 0.0f ? 1 : 0;
  }
  std::copy(HardBits.begin(), HardBits.end(), out);
  return run;
}

// One iteration's check pass and message update for the chunked checks [first, end): reads the
// posteriors of the previous iteration and writes the new messages.
void TFastDecoder::DecodeChunk(int32_t first, int32_t end) {
  const int32_t e0 = ChunkCheckStart[first];
  const int32_t count = ChunkCheckStart[end] - e0;
  const int32_t* bit = ChunkEdgeBit.data() + e0;
  float* message = Message.data() + e0;
  for (int32_t i = 0; i < count; ++i) EdgeValue[i] = Posterior[bit[i]] - message[i];
  PhiKernel->PhiWithBound(EdgeValue.data(), PhiOfValue.data(), PhiBound.data(), count);
  auto exactPhi = [this](int32_t i) {
    PhiOfValue[i] = checknode::Phi(EdgeValue[i]);
    PhiBound[i] = 0.0;
    return PhiOfValue[i];
  };

  for (int32_t c = first; c < end; ++c) {
    const int32_t begin = ChunkCheckStart[c] - e0;
    const int32_t stop = ChunkCheckStart[c + 1] - e0;
    float total = 0.0f;
    if (Posterior[bit[begin]] != 0.0f) {
      bool positive = checknode::IsPositive(EdgeValue[begin]);
      float sum = checknode::RoundSettled(PhiOfValue[begin], PhiBound[begin],
                                          [&] { return exactPhi(begin); });
      for (int32_t i = begin + 1; i < stop; ++i) {
        positive = positive == checknode::IsPositive(EdgeValue[i]);
        if (EdgeValue[i] == 0.0f) continue;
        const double base = sum;
        sum = checknode::RoundSettled(base + PhiOfValue[i], PhiBound[i],
                                      [&] { return base + exactPhi(i); });
      }
      total = positive ? sum : -sum;
    }
    // A sum of +0 (first neighbour with zero posterior) counts as negative.
    SumPositive[c - first] = checknode::IsPositive(total);
    const double magnitude = std::fabs(total);
    for (int32_t i = begin; i < stop; ++i) {
      MagnitudeArgument[i] = EdgeValue[i] == 0.0f
                                 ? total
                                 : checknode::RoundSettled(magnitude - PhiOfValue[i], PhiBound[i],
                                                           [&] { return magnitude - exactPhi(i); });
    }
  }

  PhiKernel->PhiRounded(MagnitudeArgument.data(), MessageMagnitude.data(), count);
  for (int32_t c = first; c < end; ++c) {
    const bool sumPositive = SumPositive[c - first];
    // The magnitude, negated (its sign bit flipped) where the sum and t differ in sign: without
    // a branch, as the signs are as good as random.
    for (int32_t i = ChunkCheckStart[c] - e0; i < ChunkCheckStart[c + 1] - e0; ++i) {
      const uint32_t negate =
          static_cast<uint32_t>(sumPositive != checknode::IsPositive(EdgeValue[i])) << 31;
      message[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(MessageMagnitude[i]) ^ negate);
    }
  }
}

// The new posteriors, once every message of the iteration is made: each bit's channel LLR plus
// its messages, added in increasing check order.
void TFastDecoder::SumPosteriors() {
  auto sumOne = [this](int32_t p) {
    float posterior = ChannelLlr[p];
    for (int32_t k = BitStart[p]; k < BitStart[p + 1]; ++k)
      posterior = posterior + Message[BitMessage[k]];
    Posterior[p] = posterior;
  };
  int32_t p = 0;
  for (size_t i = 0; i < SideBySide.size();) {
    const int32_t run = SideBySide[i];
    for (; p < run; ++p) sumOne(p);
    const int32_t degree = BitStart[run + 1] - BitStart[run];
    float posterior[kSumLanes];
    for (int32_t l = 0; l < kSumLanes; ++l) posterior[l] = ChannelLlr[run + l];
    for (int32_t k = 0; k < degree; ++k) {
      const float* message = Message.data() + SideBySide[i + 1 + k];
      for (int32_t l = 0; l < kSumLanes; ++l) posterior[l] = posterior[l] + message[l];
    }
    for (int32_t l = 0; l < kSumLanes; ++l) Posterior[run + l] = posterior[l];
    p = run + kSumLanes;
    i += 1 + degree;
  }
  for (; p < N; ++p) sumOne(p);
}

bool TFastDecoder::SyndromeIsZero() const {
  for (int32_t c = 0; c < M; ++c) {
    int32_t parity = 0;
    for (int32_t e = CheckStart[c]; e < CheckStart[c + 1]; ++e)
      parity ^= Posterior[EdgeBit[e]] < 0.0f ? 1 : 0;
    if (parity) return false;
  }
  return true;
}
