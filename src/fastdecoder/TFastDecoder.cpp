/*
 * Decodes one frame, repeating the check pass and the posterior sums until every check is
 * satisfied or the iterations run out. The plan is shared and only read; the decoder owns working
 * buffers sized from it. Each iteration runs DecodeChunk over the chunked checks with the plan's
 * Phi kernel, then the plan's group decoder on the messages from GroupMessageStart, then
 * SumPosteriors and SyndromeIsZero. Posteriors are kept in the plan's bit order, mapped through
 * BitPosition; Posteriors maps them back to code order.
 */
#include "fastdecoder/TFastDecoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "checknode/CheckNodeArithmetic.h"

TFastDecoder::TFastDecoder(std::shared_ptr<const TFastDecoderPlan> plan)
    : Plan(std::move(plan)),
      Message(Plan->MessageCount),
      ChannelLlr(Plan->N),
      Posterior(Plan->N),
      HardBits(Plan->K),
      EdgeValue(Plan->WorkEdges),
      PhiOfValue(Plan->WorkEdges),
      PhiBound(Plan->WorkEdges),
      MagnitudeArgument(Plan->WorkEdges),
      MessageMagnitude(Plan->WorkEdges),
      SumPositive(Plan->WorkEdges) {}

int32_t TFastDecoder::Decode(int32_t* out, const float* llr, int32_t iterations) {
  const TFastDecoderPlan& plan = *Plan;
  int32_t run = 0;
  // With no iterations, returns 0 and copies out the previous decode's hard bits, which are zeros
  // before any decode.
  if (iterations > 0) {
    for (int32_t v = 0; v < plan.N; ++v) ChannelLlr[plan.BitPosition[v]] = llr[v];
    Posterior = ChannelLlr;
    // Zeroed messages make the first iteration's t equal the channel LLRs.
    std::fill(Message.begin(), Message.end(), 0.0f);
    bool satisfied = false;
    while (run < iterations && !satisfied) {
      // Chunk i covers checks [ChunkStart[i], ChunkStart[i+1]).
      for (size_t chunk = 0; chunk + 1 < plan.ChunkStart.size(); ++chunk)
        DecodeChunk(plan.ChunkStart[chunk], plan.ChunkStart[chunk + 1]);
      if (plan.Groups.Count > 0)
        plan.DecodeGroups(plan.Groups, Posterior.data(), Message.data() + plan.GroupMessageStart);
      SumPosteriors();
      ++run;
      satisfied = SyndromeIsZero();
    }
    // Only the first K code bits are output, as 1 where the posterior is negative.
    for (int32_t k = 0; k < plan.K; ++k)
      HardBits[k] = Posterior[plan.BitPosition[k]] < 0.0f ? 1 : 0;
  }
  std::copy(HardBits.begin(), HardBits.end(), out);
  return run;
}

std::vector<float> TFastDecoder::Posteriors() const {
  std::vector<float> inCodeOrder(Posterior.size());
  for (size_t v = 0; v < inCodeOrder.size(); ++v)
    inCodeOrder[v] = Posterior[static_cast<size_t>(Plan->BitPosition[v])];
  return inCodeOrder;
}

// One iteration's check pass and message update for the chunked checks [first, end): reads the
// posteriors of the previous iteration and writes the new messages.
void TFastDecoder::DecodeChunk(int32_t first, int32_t end) {
  const TFastDecoderPlan& plan = *Plan;
  // The work arrays are indexed from 0 within the chunk, so WorkEdges must cover the chunk with
  // the most edges.
  const int32_t e0 = plan.ChunkCheckStart[first];
  const int32_t count = plan.ChunkCheckStart[end] - e0;
  const int32_t* bit = plan.ChunkEdgeBit.data() + e0;
  float* message = Message.data() + e0;
  for (int32_t i = 0; i < count; ++i) EdgeValue[i] = Posterior[bit[i]] - message[i];
  plan.PhiKernel->PhiWithBound(EdgeValue.data(), PhiOfValue.data(), PhiBound.data(), count);
  // Replaces the edge's kernel Phi with the exact one and clears its bound, so later sums on the
  // same edge read a settled value.
  auto exactPhi = [this](int32_t i) {
    PhiOfValue[i] = checknode::Phi(EdgeValue[i]);
    PhiBound[i] = 0.0;
    return PhiOfValue[i];
  };

  for (int32_t c = first; c < end; ++c) {
    const int32_t begin = plan.ChunkCheckStart[c] - e0;
    const int32_t stop = plan.ChunkCheckStart[c + 1] - e0;
    float total = 0.0f;
    // When the first neighbour's posterior is exactly zero, the total stays +0.
    if (Posterior[bit[begin]] != 0.0f) {
      bool positive = checknode::IsPositive(EdgeValue[begin]);
      float sum = checknode::RoundSettled(PhiOfValue[begin], PhiBound[begin],
                                          [&] { return exactPhi(begin); });
      for (int32_t i = begin + 1; i < stop; ++i) {
        // Edges with t signs +, -, - set positive to true, then false, then true.
        positive = positive == checknode::IsPositive(EdgeValue[i]);
        // A zero t adds nothing to the sum but still takes part in the sign.
        if (EdgeValue[i] == 0.0f) continue;
        // The sum is taken in double and rounded to float at every step.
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
      // An edge whose t is zero takes the signed total itself as its argument.
      MagnitudeArgument[i] = EdgeValue[i] == 0.0f
                                 ? total
                                 : checknode::RoundSettled(magnitude - PhiOfValue[i], PhiBound[i],
                                                           [&] { return magnitude - exactPhi(i); });
    }
  }

  plan.PhiKernel->PhiRounded(MagnitudeArgument.data(), MessageMagnitude.data(), count);
  for (int32_t c = first; c < end; ++c) {
    const bool sumPositive = SumPositive[c - first];
    // The magnitude, negated (its sign bit flipped) where the sum and t differ in sign: without
    // a branch, as the signs are as good as random.
    for (int32_t i = plan.ChunkCheckStart[c] - e0; i < plan.ChunkCheckStart[c + 1] - e0; ++i) {
      // Sum positive and t negative set bit 31, so a magnitude of 2.5 is stored as -2.5.
      const uint32_t negate =
          static_cast<uint32_t>(sumPositive != checknode::IsPositive(EdgeValue[i])) << 31;
      message[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(MessageMagnitude[i]) ^ negate);
    }
  }
}

// The new posteriors, once every message of the iteration is made: each bit's channel LLR plus
// its messages, added in increasing check order.
void TFastDecoder::SumPosteriors() {
  const TFastDecoderPlan& plan = *Plan;
  constexpr int32_t kSumLanes = TFastDecoderPlan::kSumLanes;
  auto sumOne = [this, &plan](int32_t p) {
    float posterior = ChannelLlr[p];
    for (int32_t k = plan.BitStart[p]; k < plan.BitStart[p + 1]; ++k)
      posterior = posterior + Message[plan.BitMessage[k]];
    Posterior[p] = posterior;
  };
  int32_t p = 0;
  // Each SideBySide entry is a first bit followed by its degree message offsets. The kSumLanes
  // bits from that one take offset plus lane, so [40, m0, m1] sums bits 40 and up from Message[m0
  // + l] and Message[m1 + l]; the bits between entries are summed one at a time.
  for (size_t i = 0; i < plan.SideBySide.size();) {
    const int32_t run = plan.SideBySide[i];
    for (; p < run; ++p) sumOne(p);
    const int32_t degree = plan.BitStart[run + 1] - plan.BitStart[run];
    float posterior[kSumLanes];
    for (int32_t l = 0; l < kSumLanes; ++l) posterior[l] = ChannelLlr[run + l];
    for (int32_t k = 0; k < degree; ++k) {
      const float* message = Message.data() + plan.SideBySide[i + 1 + k];
      for (int32_t l = 0; l < kSumLanes; ++l) posterior[l] = posterior[l] + message[l];
    }
    for (int32_t l = 0; l < kSumLanes; ++l) Posterior[run + l] = posterior[l];
    p = run + kSumLanes;
    i += 1 + degree;
  }
  for (; p < plan.N; ++p) sumOne(p);
}

// Returns false at the first check with odd parity, counting a bit as 1 where its posterior is
// negative.
bool TFastDecoder::SyndromeIsZero() const {
  const TFastDecoderPlan& plan = *Plan;
  for (int32_t c = 0; c < plan.M; ++c) {
    int32_t parity = 0;
    for (int32_t e = plan.CheckStart[c]; e < plan.CheckStart[c + 1]; ++e)
      parity ^= Posterior[plan.EdgeBit[e]] < 0.0f ? 1 : 0;
    if (parity) return false;
  }
  return true;
}
