#pragma once

// Batch Phi with several vectors side by side. Include only from a kernel built for the width.
#include <cstdint>

#include "phi/VectorPhi.h"
#include "simd/LibmVector.h"
#include "simd/VectorPack.h"

namespace {

// Phi of n values: whole packs with TPack, the rest with TVector (and its tail the C library's).
// Flattened: a pack lives in registers only where every function it passes through is inlined.
template <class TPack, class TVector>
struct TPackedPhi {
  [[gnu::flatten]] static void PhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
    const int32_t packed = n - n % TPack::kLanes;
    TPack::PhiWithBound(x, phi, bound, packed);
    TVector::PhiWithBound(x + packed, phi + packed, bound + packed, n - packed);
  }
  [[gnu::flatten]] static void PhiRounded(const float* x, float* out, int32_t n) {
    const int32_t packed = n - n % TPack::kLanes;
    TPack::PhiRounded(x, out, packed);
    TVector::PhiRounded(x + packed, out + packed, n - packed);
  }
};

// Independent exact evaluations side by side in the check groups' Phi phases.
constexpr int kExactPack = 3;
// The exact batch Phi of the width TOps: kExactPack vectors at a time, then one.
template <class TOps>
using TExactBatchPhi = TPackedPhi<
    TVectorPhi<TVectorPack<TOps, kExactPack>, TLibmVector<TVectorPack<TOps, kExactPack>>>,
    TVectorPhi<TOps, TLibmVector<TOps>>>;

}  // namespace
