#pragma once

// The check groups (TCheckGroups) decoded side by side, eight checks in the eight lanes of AVX
// single-precision vectors, with the doubles of the sums in eight lanes of the kernel's width:
// one __m512d (AVX-512) or two __m256d (AVX2). Include only from a group decoder built for its
// width; everything here is local to that decoder.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "checknode/CheckNodeArithmetic.h"
#include "fastdecoder/TCheckGroups.h"

namespace {

constexpr int kLanes = TCheckGroups::kLanes;

// The single-precision value of base + sign * phi[j] in each lane, where roundings the bound
// leaves open are settled with the C library's Phi of that lane's t (which also replaces the
// lane's phi and clears its bound). The exact kernel has no bound to read.
template <class TLanes, class TPhi>
inline __m256 SettledSum(const typename TLanes::D& base, double sign, int j, double (*phi)[kLanes],
                         double (*bound)[kLanes], const float (*t)[kLanes]) {
  using TOps = typename TLanes::TOps;
  const typename TLanes::D p = TLanes::Load(phi[j]);
  const typename TLanes::D v = sign > 0 ? TOps::Add(base, p) : TOps::Sub(base, p);
  __m256 rounded = TLanes::Narrow(v);
  if constexpr (!TPhi::kExact) {
    if (unsigned open = TPhi::RoundingOpen(v, TLanes::Load(bound[j]))) {
      alignas(32) float r[kLanes];
      alignas(64) double baseLane[kLanes];
      _mm256_store_ps(r, rounded);
      TOps::StoreDoubles(baseLane, base);
      while (open) {
        const int lane = __builtin_ctz(open);
        open &= open - 1;
        phi[j][lane] = checknode::Phi(t[j][lane]);
        bound[j][lane] = 0.0;
        r[lane] = static_cast<float>(sign > 0 ? baseLane[lane] + phi[j][lane]
                                              : baseLane[lane] - phi[j][lane]);
      }
      rounded = _mm256_load_ps(r);
    }
  }
  return rounded;
}

// Groups of one degree decoded together, phase by phase: the values t of all, then their Phi, the
// sums and the magnitude arguments of all, their Phi, and the messages; the Phi phases keep many
// independent evaluations in flight. A batch holds as many groups as fit in kBatchSlots slots
// (16 of degree 7), so that its work arrays stay in the first-level cache.
constexpr int32_t kBatchSlots = 112;
static_assert(TCheckGroups::kMaxDegree <= kBatchSlots);

// One iteration for the groups. TLanes holds eight doubles; TPhi is the kernel's vector Phi over
// TLanes::TOps (with its bound, for SettledSum); TBatchPhi evaluates Phi of many values at once,
// with the same values.
template <class TLanes, class TPhi, class TBatchPhi>
void DecodeCheckGroups(const TCheckGroups& groups, const float* posterior, float* messages) {
  using TOps = typename TLanes::TOps;
  const __m256 zero = _mm256_setzero_ps();
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  const __m256 allOnes = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  const int32_t stride = groups.SlotStride;
  // Slot j of the batch's group b at b * slots + j, where slots is the groups' degree.
  alignas(64) float tAll[kBatchSlots][kLanes];
  alignas(64) double phiAll[kBatchSlots][kLanes];
  alignas(64) double boundAll[kBatchSlots][kLanes];
  alignas(64) float argumentAll[kBatchSlots][kLanes];  // of each message's magnitude
  alignas(64) float magnitudeAll[kBatchSlots][kLanes];
  alignas(32) float positive[kBatchSlots][kLanes];   // all ones where the sign product is +
  alignas(32) float zeroFirst[kBatchSlots][kLanes];  // all ones where posterior 0 starts
  alignas(32) float total[kBatchSlots][kLanes];
  for (int32_t first = 0, count = 0; first < groups.Count; first += count) {
    const int slots = groups.Degree[first];
    count = 1;
    while (first + count < groups.Count && groups.Degree[first + count] == slots &&
           (count + 1) * slots <= kBatchSlots)
      ++count;
    const int32_t values = count * slots * kLanes;
    const auto t = [&](int32_t b) { return tAll + b * slots; };
    const auto phi = [&](int32_t b) { return phiAll + b * slots; };
    const auto bound = [&](int32_t b) { return boundAll + b * slots; };
    const auto argument = [&](int32_t b) { return argumentAll + b * slots; };
    const auto magnitude = [&](int32_t b) { return magnitudeAll + b * slots; };

    for (int32_t b = 0; b < count; ++b) {
      const int32_t* bit = groups.Bit + groups.Start[first + b];
      const float* message = messages + groups.Start[first + b];
      // Sign product of the values t, zero counting as negative: a lane stays positive while
      // the number of non-positive t is even.
      __m256 sign = allOnes;
      const uint32_t consecutive = groups.Consecutive[first + b];
      for (int j = 0; j < slots; ++j) {
        const __m256 post =
            consecutive >> j & 1
                ? _mm256_loadu_ps(posterior + bit[j * stride])
                : _mm256_i32gather_ps(
                      posterior,
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bit + j * stride)), 4);
        if (j == 0) _mm256_store_ps(zeroFirst[b], _mm256_cmp_ps(post, zero, _CMP_EQ_OQ));
        const __m256 tj = _mm256_sub_ps(post, _mm256_loadu_ps(message + j * stride));
        _mm256_store_ps(t(b)[j], tj);
        sign = _mm256_xor_ps(sign, _mm256_cmp_ps(tj, zero, _CMP_NGT_UQ));
      }
      _mm256_store_ps(positive[b], sign);
    }

    TBatchPhi::PhiWithBound(&tAll[0][0], &phiAll[0][0], &boundAll[0][0], values);

    // The checks' sums, slot after slot for all groups, so that the groups' additions overlap.
    for (int32_t b = 0; b < count; ++b)
      _mm256_store_ps(total[b],
                      SettledSum<TLanes, TPhi>(TOps::Set(0.0), 1.0, 0, phi(b), bound(b), t(b)));
    for (int j = 1; j < slots; ++j)
      for (int32_t b = 0; b < count; ++b) {
        const __m256 sum = _mm256_load_ps(total[b]);
        const __m256 next =
            SettledSum<TLanes, TPhi>(TLanes::Widen(sum), 1.0, j, phi(b), bound(b), t(b));
        const __m256 isZero = _mm256_cmp_ps(_mm256_load_ps(t(b)[j]), zero, _CMP_EQ_OQ);
        _mm256_store_ps(total[b], _mm256_blendv_ps(next, sum, isZero));
      }

    for (int32_t b = 0; b < count; ++b) {
      const __m256 sum = _mm256_load_ps(total[b]);
      __m256 signedTotal =
          _mm256_blendv_ps(_mm256_xor_ps(sum, signBit), sum, _mm256_load_ps(positive[b]));
      signedTotal = _mm256_blendv_ps(signedTotal, zero, _mm256_load_ps(zeroFirst[b]));
      _mm256_store_ps(total[b], signedTotal);
      const typename TLanes::D size = TLanes::Widen(_mm256_andnot_ps(signBit, signedTotal));
      for (int j = 0; j < slots; ++j)
        _mm256_store_ps(argument(b)[j],
                        _mm256_blendv_ps(
                            SettledSum<TLanes, TPhi>(size, -1.0, j, phi(b), bound(b), t(b)),
                            signedTotal, _mm256_cmp_ps(_mm256_load_ps(t(b)[j]), zero, _CMP_EQ_OQ)));
    }

    TBatchPhi::PhiRounded(&argumentAll[0][0], &magnitudeAll[0][0], values);

    for (int32_t b = 0; b < count; ++b) {
      float* message = messages + groups.Start[first + b];
      const __m256 sumPositive = _mm256_cmp_ps(_mm256_load_ps(total[b]), zero, _CMP_GT_OQ);
      for (int j = 0; j < slots; ++j) {
        const __m256 tj = _mm256_load_ps(t(b)[j]);
        const __m256 m = _mm256_load_ps(magnitude(b)[j]);
        // Negative where the sum and t differ in sign (zero counting as negative).
        const __m256 differ = _mm256_xor_ps(_mm256_cmp_ps(tj, zero, _CMP_GT_OQ), sumPositive);
        _mm256_storeu_ps(message + j * stride,
                         _mm256_blendv_ps(m, _mm256_xor_ps(m, signBit), differ));
      }
    }
  }
}

}  // namespace
