#pragma once

#include <cstdint>

// The check-node arithmetic of the log-domain sum-product decoder, written once. Every decoder
// and kernel builds on these definitions; where a fast path repeats a rule for speed, the table
// below says where, and the equivalence tests hold each copy to the plain decoder bit for bit.
//
// The rules of one check, each edge's value t being its code bit's posterior minus the edge's
// last message:
//   1. if the first neighbour's posterior is zero, the check's sum is +0; otherwise it starts
//      with Phi of the first edge's t and adds AddPhi of every further edge's t, in check order;
//   2. a further edge whose t is zero adds no term, and every t of zero counts as negative in the
//      sign (IsPositive);
//   3. the sum's sign is the product of the signs of the t; a message's sign is the sign of the
//      signed sum (+0 counting as negative) times the sign of its t;
//   4. a message's magnitude is Phi(SubtractPhi(sum, t)), which is Phi of the signed sum when t
//      is zero;
//   5. AddPhi and SubtractPhi round once to single precision after the double addition or
//      subtraction (RoundSettled where Phi comes with a bound);
//   6. the new posteriors are the channel LLRs plus the messages, added in increasing check order.
//
// Where the copies live:
//   rule       plain decoder                   chunked fast path           vector check groups
//   1, 2, 3    TLDPCBlockDecoder::CheckPass    TFastDecoder::DecodeChunk   DecodeCheckGroups
//   4, 5       TLDPCBlockDecoder::MessageUpdate TFastDecoder::DecodeChunk  DecodeCheckGroups,
//                                                                          SettledSum
//   6          TLDPCBlockDecoder::MessageUpdate TFastDecoder::SumPosteriors (for both)
//   Phi        Phi                             the kernel's PhiWithBound   TVectorPhi::Phi
// (TFastDecoder in TFastDecoder.cpp; DecodeCheckGroups and SettledSum in CheckGroupsVector.h;
// TVectorPhi in VectorPhi.h, which uses the thresholds and clamps below.)
namespace checknode {

// Below this magnitude Phi is clamped to kUpperClamp, above kUpperThreshold to kLowerClamp.
constexpr float kLowerThreshold = 0x1p-45f;
constexpr float kUpperThreshold = 32.0f;
constexpr double kUpperClamp = 32.0;
constexpr double kLowerClamp = 0x1p-45;

// Phi(x) = ln((e^|x| + 1) / (e^|x| - 1)) with the C library's exp and log, clamped.
double Phi(float x);
// |sum| + Phi(value), rounded once; a zero value leaves sum unchanged.
float AddPhi(float sum, float value);
// |total| - Phi(value), rounded once and not clamped; a zero value leaves total unchanged.
float SubtractPhi(float total, float value);

// The sign rule: zero counts as negative.
inline bool IsPositive(float y) {
  return y > 0.0f;
}

// Padding, relative to |v|, for the rounding of the sums an approximate Phi enters.
constexpr double kRoundingPadding = 0x1p-50;

// The single-precision value of v, where v lies within `bound` of the value the C library's Phi
// would give; when the bound leaves the rounding open, `exact` is called for that value.
template <class Exact>
inline float RoundSettled(double v, double bound, Exact&& exact) {
  if (bound != 0.0) {
    const double b = bound + (v < 0 ? -v : v) * kRoundingPadding;
    if (!(static_cast<float>(v - b) == static_cast<float>(v + b))) v = exact();
  }
  return static_cast<float>(v);
}

}  // namespace checknode
