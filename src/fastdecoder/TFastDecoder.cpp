#include "fastdecoder/TFastDecoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
  GroupMessage.resize(groupEdges);
  for (int32_t g = 0; g < Groups.Count; ++g)
    for (int32_t j = 0; j < TCheckGroups::kDegree; ++j)
      for (int32_t l = 0; l < TCheckGroups::kLanes; ++l)
        GroupBit[(g * TCheckGroups::kDegree + j) * TCheckGroups::kLanes + l] =
            code.GetCheckNode(GroupFirst + g * TCheckGroups::kLanes + l)[1 + j];
  Groups.Bit = GroupBit.data();
  Groups.Message = GroupMessage.data();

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

  Message.resize(edges);
  Posterior.resize(N);
  NextPosterior.resize(N);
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
    std::fill(GroupMessage.begin(), GroupMessage.end(), 0.0f);
    bool satisfied = false;
    while (run < iterations && !satisfied) {
      std::copy_n(llr, N, NextPosterior.begin());
      for (int32_t chunk = 0; chunk < ChunksBeforeGroups; ++chunk)
        DecodeChunk(ChunkStart[chunk], ChunkEnd[chunk]);
      if (Groups.Count > 0)
        PhiKernel->DecodeCheckGroups(Groups, Posterior.data(), NextPosterior.data());
      for (int32_t chunk = ChunksBeforeGroups; chunk < static_cast<int32_t>(ChunkStart.size());
           ++chunk)
        DecodeChunk(ChunkStart[chunk], ChunkEnd[chunk]);
      std::swap(Posterior, NextPosterior);
      ++run;
      satisfied = SyndromeIsZero();
    }
    for (int32_t k = 0; k < K; ++k) HardBits[k] = Posterior[k] < 0.0f ? 1 : 0;
  }
  std::copy(HardBits.begin(), HardBits.end(), out);
  return run;
}

// One iteration's check pass and message update for checks [firstCheck, endCheck). The
// posteriors of the previous iteration are read from Posterior; the new messages are added to
// NextPosterior in increasing check order.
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
      NextPosterior[bit[i]] = NextPosterior[bit[i]] + m;
    }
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
