#pragma once

// Batch Phi with several vectors side by side. Include only from a kernel built for the width.
#include <cstdint>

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

}  // namespace
