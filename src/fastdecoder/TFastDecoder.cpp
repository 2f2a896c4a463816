#include "fastdecoder/TFastDecoder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "checknode/CheckNodeArithmetic.h"
#include "code/TLDPCBlockDecoder.h"

namespace {

// Edges per chunk: the work arrays of a chunk stay in the first-level cache.
constexpr int32_t kChunkEdges = 512;

}  // namespace

TFastDecoder::TFastDecoder(const TLDPCBlockDecoder& code, const TPhiKernel& kernel)
    : PhiKernel(&kernel),
      N(code.GetCodeLength()),
      K(code.GetDataLength()),
      M(code.GetCodeLength() - code.GetDataLength()) {
  CheckStart.resize(M + 1);
  int32_t widest = 0;
  for (int32_t c = 0; c < M; ++c) {
    CheckStart[c + 1] = CheckStart[c] + code.GetCheckNode(c)[0];
    widest = std::max(widest, code.GetCheckNode(c)[0]);
  }
  const int32_t edges = CheckStart[M];
  EdgeBit.resize(edges);
  for (int32_t c = 0; c < M; ++c)
    std::copy_n(code.GetCheckNode(c) + 1, CheckStart[c + 1] - CheckStart[c],
                EdgeBit.begin() + CheckStart[c]);

  // Checks that the kernel decodes side by side: runs of eight of degree 7, from check 1 on.
  if (kernel.DecodeCheckGroups) {
    GroupFirst = std::min(1, M);
    int32_t g = 0;
    while (GroupFirst + (g + 1) * TCheckGroups::kLanes <= M) {
      bool uniform = true;
      for (int32_t l = 0; l < TCheckGroups::kLanes; ++l)
        uniform = uniform && code.GetCheckNode(GroupFirst + g * TCheckGroups::kLanes + l)[0] ==
                                 TCheckGroups::kDegree;
      if (!uniform) break;
      ++g;
    }
    Groups.Count = g;
  }
  GroupEnd = GroupFirst + Groups.Count * TCheckGroups::kLanes;
  const int32_t groupEdges = Groups.Count * TCheckGroups::kLanes * TCheckGroups::kDegree;
  GroupBit.resize(groupEdges);
  Message.resize(edges + groupEdges);
  // Where the message of edge e (in check order) is kept.
  std::vector<int32_t> messageOf(edges);
  std::iota(messageOf.begin(), messageOf.end(), 0);
  for (int32_t g = 0; g < Groups.Count; ++g)
    for (int32_t j = 0; j < TCheckGroups::kDegree; ++j)
      for (int32_t l = 0; l < TCheckGroups::kLanes; ++l) {
        const int32_t slot = (g * TCheckGroups::kDegree + j) * TCheckGroups::kLanes + l;
        const int32_t check = GroupFirst + g * TCheckGroups::kLanes + l;
        GroupBit[slot] = code.GetCheckNode(check)[1 + j];
        messageOf[CheckStart[check] + j] = edges + slot;
      }
  Groups.Bit = GroupBit.data();
  Groups.Message = Message.data() + edges;

  // Each bit's messages in check order: the edges are in check order already.
  BitStart.assign(N + 1, 0);
  for (int32_t e = 0; e < edges; ++e) ++BitStart[EdgeBit[e] + 1];
  std::partial_sum(BitStart.begin(), BitStart.end(), BitStart.begin());
  BitMessage.resize(edges);
  std::vector<int32_t> filled(BitStart.begin(), BitStart.end() - 1);
  for (int32_t e = 0; e < edges; ++e) BitMessage[filled[EdgeBit[e]]++] = messageOf[e];

  // The other checks go in chunks, before and after the groups.
  auto addChunks = [&](int32_t from, int32_t to) {
    for (int32_t c = from; c < to;) {
      ChunkStart.push_back(c);
      const int32_t first = c;
      while (c < to && (c == first || CheckStart[c + 1] - CheckStart[first] <= kChunkEdges)) ++c;
      ChunkEnd.push_back(c);
    }
  };
  addChunks(0, GroupFirst);
  ChunksBeforeGroups = static_cast<int32_t>(ChunkStart.size());
  addChunks(GroupEnd, M);
  const int32_t chunkEdges = std::max(kChunkEdges, widest);

  Posterior.resize(N);
  HardBits.resize(K);
  EdgeValue.resize(chunkEdges);
  PhiOfValue.resize(chunkEdges);
  PhiBound.resize(chunkEdges);
  MagnitudeArgument.resize(chunkEdges);
  MessageMagnitude.resize(chunkEdges);
  SumPositive.resize(chunkEdges);
}

int32_t TFastDecoder::Decode(int32_t* out, const float* llr, int32_t iterations) {
  Llr = llr;
  int32_t run = 0;
  if (iterations > 0) {
    std::copy_n(llr, N, Posterior.begin());
    std::fill(Message.begin(), Message.end(), 0.0f);
    bool satisfied = false;
    while (run < iterations && !satisfied) {
      for (int32_t chunk = 0; chunk < ChunksBeforeGroups; ++chunk)
        DecodeChunk(ChunkStart[chunk], ChunkEnd[chunk]);
      if (Groups.Count > 0) PhiKernel->DecodeCheckGroups(Groups, Posterior.data());
      for (int32_t chunk = ChunksBeforeGroups; chunk < static_cast<int32_t>(ChunkStart.size());
           ++chunk)
        DecodeChunk(ChunkStart[chunk], ChunkEnd[chunk]);
      SumPosteriors();
      ++run;
      satisfied = SyndromeIsZero();
    }
    for (int32_t k = 0; k < K; ++k) HardBits[k] = Posterior[k] < 0.0f ? 1 : 0;
  }
  std::copy(HardBits.begin(), HardBits.end(), out);
  return run;
}

// One iteration's check pass and message update for checks [firstCheck, endCheck): reads the
// posteriors of the previous iteration and writes the new messages.
void TFastDecoder::DecodeChunk(int32_t firstCheck, int32_t endCheck) {
  const int32_t e0 = CheckStart[firstCheck];
  const int32_t count = CheckStart[endCheck] - e0;
  const int32_t* bit = EdgeBit.data() + e0;
  float* message = Message.data() + e0;
  for (int32_t i = 0; i < count; ++i) EdgeValue[i] = Posterior[bit[i]] - message[i];
  PhiKernel->PhiWithBound(EdgeValue.data(), PhiOfValue.data(), PhiBound.data(), count);
  auto exactPhi = [this](int32_t i) {
    PhiOfValue[i] = checknode::Phi(EdgeValue[i]);
    PhiBound[i] = 0.0;
    return PhiOfValue[i];
  };

  for (int32_t c = firstCheck; c < endCheck; ++c) {
    const int32_t begin = CheckStart[c] - e0;
    const int32_t end = CheckStart[c + 1] - e0;
    float total = 0.0f;
    if (Posterior[bit[begin]] != 0.0f) {
      bool positive = checknode::IsPositive(EdgeValue[begin]);
      float sum = checknode::RoundSettled(PhiOfValue[begin], PhiBound[begin],
                                          [&] { return exactPhi(begin); });
      for (int32_t i = begin + 1; i < end; ++i) {
        positive = positive == checknode::IsPositive(EdgeValue[i]);
        if (EdgeValue[i] == 0.0f) continue;
        const double base = sum;
        sum = checknode::RoundSettled(base + PhiOfValue[i], PhiBound[i],
                                      [&] { return base + exactPhi(i); });
      }
      total = positive ? sum : -sum;
    }
    // A sum of +0 (first neighbour with zero posterior) counts as negative.
    SumPositive[c - firstCheck] = checknode::IsPositive(total);
    const double magnitude = std::fabs(total);
    for (int32_t i = begin; i < end; ++i) {
      MagnitudeArgument[i] = EdgeValue[i] == 0.0f
                                 ? total
                                 : checknode::RoundSettled(magnitude - PhiOfValue[i], PhiBound[i],
                                                           [&] { return magnitude - exactPhi(i); });
    }
  }

  PhiKernel->PhiRounded(MagnitudeArgument.data(), MessageMagnitude.data(), count);
  for (int32_t c = firstCheck; c < endCheck; ++c) {
    const int32_t begin = CheckStart[c] - e0;
    const int32_t end = CheckStart[c + 1] - e0;
    const bool sumPositive = SumPositive[c - firstCheck];
    for (int32_t i = begin; i < end; ++i) {
      const float m = sumPositive == checknode::IsPositive(EdgeValue[i]) ? MessageMagnitude[i]
                                                                         : -MessageMagnitude[i];
      message[i] = m;
    }
  }
}

// The new posteriors, once every message of the iteration is made: each bit's channel LLR plus
// its messages, added in increasing check order.
void TFastDecoder::SumPosteriors() {
  for (int32_t v = 0; v < N; ++v) {
    float posterior = Llr[v];
    for (int32_t k = BitStart[v]; k < BitStart[v + 1]; ++k)
      posterior = posterior + Message[BitMessage[k]];
    Posterior[v] = posterior;
  }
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
