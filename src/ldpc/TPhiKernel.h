#pragma once

#include <cstdint>

// Eight checks of degree 7 decoded side by side, one check per lane: bit and message of slot j,
// lane l of group g at [(g * 7 + j) * 8 + l].
struct TCheckGroups {
  static constexpr int32_t kLanes = 8;
  static constexpr int32_t kDegree = 7;
  int32_t Count = 0;
  const int32_t* Bit = nullptr;
  float* Message = nullptr;
};

// Batch evaluation of the decoder's Phi(x) = ln(e^|x| + 1) - ln(e^|x| - 1), clamped as
// TLDPCBlockDecoder::Phi clamps it. The scalar kernel calls the C library. The exact kernels
// (AVX2, AVX-512) repeat the C library's exp and log operation for operation and give its values
// bit for bit. The SLEEF kernels use SLEEF's exponential and logarithm, report for each value a
// bound on how far it can lie from the C library's, and settle every single-precision rounding
// that the bound leaves open with the C library. All rounded results match the scalar kernel bit
// for bit.
struct TPhiKernel {
  const char* Name;
  // phi[i] = Phi(x[i]) in double precision and bound[i] >= |phi[i] - C library's Phi(x[i])|,
  // 0 where phi[i] is the C library's value.
  void (*PhiWithBound)(const float* x, double* phi, double* bound, int32_t n);
  // out[i] = single-precision value of the C library's Phi(x[i]).
  void (*PhiRounded)(const float* x, float* out, int32_t n);
  // Null, or one iteration's check pass and message update for every check of the groups,
  // reading the previous posteriors and adding the new messages to `nextPosterior` in
  // increasing check order, with the same values as the scalar decoder (AVX-512 kernels).
  void (*DecodeCheckGroups)(const TCheckGroups& groups, const float* posterior,
                            float* nextPosterior);

  // Every kernel's name, for Find.
  static constexpr const char* kNames[] = {"scalar", "avx2", "avx512", "avx2_exact",
                                           "avx512_exact"};

  static const TPhiKernel& Scalar();
  // The fastest kernel this processor runs: exact AVX-512 where it matches the C library, then
  // SLEEF's AVX-512, exact AVX2 where it matches the C library, SLEEF's AVX2, else scalar.
  static const TPhiKernel& Best();
  // The kernel of that name if this build and processor have it (and, for an exact kernel, if
  // it matches the C library here).
  static const TPhiKernel* Find(const char* name);
};

// The single-precision value of v, where v lies within `bound` of the value `exact` would give;
// when the bound leaves the rounding open, `exact` is called for the C library's value.
template <class Exact>
inline float RoundSettled(double v, double bound, Exact&& exact) {
  if (bound != 0.0) {
    // Pad by a few ulps of v for the rounding of the two sums.
    const double b = bound + (v < 0 ? -v : v) * 0x1p-50;
    if (!(static_cast<float>(v - b) == static_cast<float>(v + b))) v = exact();
  }
  return static_cast<float>(v);
}
