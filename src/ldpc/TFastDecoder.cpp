/*
 * Decodes an LDPC block by sum-product message passing with the Phi check rule, reading last
 * iteration's posteriors and building the next ones in a separate array. The constructor copies
 * each check's bit list into one edge array indexed by CheckStart. It hands a run of eight-check
 * groups of degree 7 to the kernel's group decoder and splits the other checks into chunks of at
 * most 512 edges. Each Decode iteration runs the chunks before the groups, then the groups, then
 * the chunks after, so new messages reach NextPosterior in increasing check order; it stops once
 * every parity check holds.
 */
#include "ldpc/TFastDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "ldpc/TLDPCBlockDecoder.h"

namespace {

// Edges per chunk: the work arrays of a chunk stay in the first-level cache.
constexpr int32_t kChunkEdges = 512;

inline bool Positive(float y) {
  return y > 0.0f;
}

}  // namespace

TFastDecoder::TFastDecoder(const TLDPCBlockDecoder& code, const TPhiKernel& kernel)
    : PhiKernel(&kernel),
      N(code.GetCodeLength()),
      K(code.GetDataLength()),
      M(code.GetCodeLength() - code.GetDataLength()) {
  CheckStart = new int32_t[M + 1];
  CheckStart[0] = 0;
  int32_t widest = 0;
  for (int32_t c = 0; c < M; ++c) {
    // GetCheckNode(c)[0] is the check's degree and its bit indices follow, so check c owns edges
    // [CheckStart[c], CheckStart[c + 1]); degrees 3 and 4 give CheckStart 0, 3, 7.
    CheckStart[c + 1] = CheckStart[c] + code.GetCheckNode(c)[0];
    widest = std::max(widest, code.GetCheckNode(c)[0]);
  }
  const int32_t edges = CheckStart[M];
  EdgeBit = new int32_t[edges];
  for (int32_t c = 0; c < M; ++c)
    std::memcpy(EdgeBit + CheckStart[c], code.GetCheckNode(c) + 1,
                sizeof(int32_t) * (CheckStart[c + 1] - CheckStart[c]));

  // Checks that the kernel decodes side by side: runs of eight of degree 7, from check 1 on.
  if (kernel.DecodeCheckGroups) {
    // Groups start at check 1, leaving check 0 to a chunk, and stop at the first run of eight that
    // holds a check of another degree; with M = 0 nothing is grouped.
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
  GroupBit = new int32_t[groupEdges];
  GroupMessage = new float[groupEdges];
  for (int32_t g = 0; g < Groups.Count; ++g)
    for (int32_t j = 0; j < TCheckGroups::kDegree; ++j)
      for (int32_t l = 0; l < TCheckGroups::kLanes; ++l)
        GroupBit[(g * TCheckGroups::kDegree + j) * TCheckGroups::kLanes + l] =
            code.GetCheckNode(GroupFirst + g * TCheckGroups::kLanes + l)[1 + j];
  Groups.Bit = GroupBit;
  Groups.Message = GroupMessage;

  // The other checks go in chunks, before and after the groups.
  ChunkStart = new int32_t[M + 2];
  Chunks = 0;
  auto addChunks = [&](int32_t from, int32_t to) {
    for (int32_t c = from; c < to; ++Chunks) {
      ChunkStart[Chunks] = c;
      const int32_t first = c;
      while (c < to && (c == first || CheckStart[c + 1] - CheckStart[first] <= kChunkEdges)) ++c;
      ChunkEnd[Chunks] = c;
    }
  };
  ChunkEnd = new int32_t[M + 2];
  addChunks(0, GroupFirst);
  ChunksBeforeGroups = Chunks;
  addChunks(GroupEnd, M);
  // The per-chunk work arrays must hold either kChunkEdges edges or one check of the widest
  // degree.
  const int32_t chunkEdges = std::max(kChunkEdges, widest);

  Message = new float[edges];
  Posterior = new float[N];
  NextPosterior = new float[N];
  // Zero-filled so that a Decode with no iterations before any other returns zeros; later such
  // calls return the previous result.
  HardBits = new int32_t[K]();
  T = new float[chunkEdges];
  PhiT = new double[chunkEdges];
  Bound = new double[chunkEdges];
  X = new float[chunkEdges];
  Magnitude = new float[chunkEdges];
  SumPositive = new bool[chunkEdges];
}

TFastDecoder::~TFastDecoder() {
  delete[] CheckStart;
  delete[] ChunkStart;
  delete[] ChunkEnd;
  delete[] GroupBit;
  delete[] GroupMessage;
  delete[] EdgeBit;
  delete[] Message;
  delete[] Posterior;
  delete[] NextPosterior;
  delete[] HardBits;
  delete[] T;
  delete[] PhiT;
  delete[] Bound;
  delete[] X;
  delete[] Magnitude;
  delete[] SumPositive;
}

int32_t TFastDecoder::Decode(int32_t* out, const float* llr, int32_t iterations) {
  Llr = llr;
  int32_t run = 0;
  if (iterations > 0) {
    // Each decode starts fresh: posteriors are the channel LLRs and every check-to-bit message is
    // zero.
    std::memcpy(Posterior, llr, sizeof(float) * N);
    std::fill(Message, Message + CheckStart[M], 0.0f);
    std::fill(GroupMessage,
              GroupMessage + Groups.Count * TCheckGroups::kLanes * TCheckGroups::kDegree, 0.0f);
    bool satisfied = false;
    while (run < iterations && !satisfied) {
      // NextPosterior restarts from the channel LLRs and the three passes add each check's
      // messages to it in increasing check order; float sums depend on that order.
      std::memcpy(NextPosterior, llr, sizeof(float) * N);
      for (int32_t chunk = 0; chunk < ChunksBeforeGroups; ++chunk)
        DecodeChunk(ChunkStart[chunk], ChunkEnd[chunk]);
      if (Groups.Count > 0) PhiKernel->DecodeCheckGroups(Groups, Posterior, NextPosterior);
      for (int32_t chunk = ChunksBeforeGroups; chunk < Chunks; ++chunk)
        DecodeChunk(ChunkStart[chunk], ChunkEnd[chunk]);
      std::swap(Posterior, NextPosterior);
      ++run;
      // The syndrome is taken on the posteriors just produced, so at least one iteration always
      // runs.
      satisfied = SyndromeIsZero();
    }
    // Only the first K posteriors become output bits; a negative LLR decides 1.
    for (int32_t k = 0; k < K; ++k) HardBits[k] = Posterior[k] < 0.0f ? 1 : 0;
  }
  std::memcpy(out, HardBits, sizeof(int32_t) * K);
  return run;
}

// One iteration's check pass and message update for checks [firstCheck, endCheck). The
// posteriors of the previous iteration are read from Posterior; the new messages are added to
// NextPosterior in increasing check order.
void TFastDecoder::DecodeChunk(int32_t firstCheck, int32_t endCheck) {
  const int32_t e0 = CheckStart[firstCheck];
  const int32_t count = CheckStart[endCheck] - e0;
  const int32_t* bit = EdgeBit + e0;
  float* message = Message + e0;
  // T is the bit-to-check value: the bit's previous posterior minus what this check sent it last
  // iteration.
  for (int32_t i = 0; i < count; ++i) T[i] = Posterior[bit[i]] - message[i];
  PhiKernel->PhiWithBound(T, PhiT, Bound, count);
  // Writes the library's Phi and a zero bound back into the arrays, so a later RoundSettled on the
  // same edge uses it without another call.
  auto exactPhi = [this](int32_t i) {
    PhiT[i] = TLDPCBlockDecoder::Phi(T[i]);
    Bound[i] = 0.0;
    return PhiT[i];
  };

  for (int32_t c = firstCheck; c < endCheck; ++c) {
    const int32_t begin = CheckStart[c] - e0;
    const int32_t end = CheckStart[c + 1] - e0;
    float total = 0.0f;
    // When the first neighbour's posterior is exactly zero, total stays +0 for the whole check.
    if (Posterior[bit[begin]] != 0.0f) {
      bool positive = Positive(T[begin]);
      float sum = RoundSettled(PhiT[begin], Bound[begin], [&] { return exactPhi(begin); });
      for (int32_t i = begin + 1; i < end; ++i) {
        // The sign flips on each non-positive T, so it ends positive for an even count of them; a
        // zero T still flips the sign but adds no Phi term.
        positive = positive == Positive(T[i]);
        if (T[i] == 0.0f) continue;
        const double base = sum;
        // Each step rounds the double sum to single precision as a float accumulator would; the
        // exact Phi is fetched only when the bound leaves that rounding open.
        sum = RoundSettled(base + PhiT[i], Bound[i], [&] { return base + exactPhi(i); });
      }
      total = positive ? sum : -sum;
    }
    // A sum of +0 (first neighbour with zero posterior) counts as negative.
    SumPositive[c - firstCheck] = Positive(total);
    const double magnitude = std::fabs(total);
    for (int32_t i = begin; i < end; ++i) {
      // X is the Phi-domain sum without edge i: the magnitude minus its own term, or the whole
      // total where T[i] is zero because that edge added nothing.
      X[i] = T[i] == 0.0f ? total : RoundSettled(magnitude - PhiT[i], Bound[i], [&] {
        return magnitude - exactPhi(i);
      });
    }
  }

  PhiKernel->PhiRounded(X, Magnitude, count);
  for (int32_t c = firstCheck; c < endCheck; ++c) {
    const int32_t begin = CheckStart[c] - e0;
    const int32_t end = CheckStart[c + 1] - e0;
    const bool sumPositive = SumPositive[c - firstCheck];
    for (int32_t i = begin; i < end; ++i) {
      // The check's sign with edge i's sign taken out: equal signs give a positive message.
      const float m = sumPositive == Positive(T[i]) ? Magnitude[i] : -Magnitude[i];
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
