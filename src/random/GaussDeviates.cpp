/*
 * Builds and checks the variants of GaussDeviates. The registry lists avx512, avx2 and plain. Each
 * vector entry carries GaussDeviatesMismatch, which runs that variant's DeviatesOf over the check
 * points and compares each result bit for bit with CRandom::DeviateOf. GaussDeviates takes the
 * registry's best variant once and calls its Fill from then on.
 */
#include "random/GaussDeviates.h"

#include <cstdio>
#include <cstring>

#ifdef LDPCSIM_X86_KERNELS
#include "random/GaussDeviatesKernels.h"
#include "simd/InstructionSets.h"
#endif

namespace {

// The plain loop has no DeviatesOf, so it has no mismatch check.
const TGaussDeviatesKernel kPlain{GaussDeviatesPlain, nullptr};

// Each vector variant as this build has it.
using TBuild = TVariantRegistry<TGaussDeviatesKernel>::TBuild;
#ifdef LDPCSIM_X86_KERNELS
constexpr TBuild kAvx512Build{kGaussDeviatesAvx512, &kAvx512};
constexpr TBuild kAvx2Build{kGaussDeviatesAvx2, &kAvx2};
#else
constexpr TBuild kVectorNotBuilt{
    "not built on this architecture (the vector variants are x86-64 only)"};
constexpr TBuild kAvx512Build = kVectorNotBuilt, kAvx2Build = kVectorNotBuilt;
#endif

}  // namespace

void GaussDeviatesPlain(CRandom& rng, float* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    out[i] = rng.Gauss();
  }
}

void GaussDeviates(CRandom& rng, float* out, int32_t count) {
  // This is chosen on the first call only. A local static is initialised once, so later calls on
  // any thread reuse the same fill function.
  static const TGaussDeviatesFill fastest = GaussDeviatesVariants().Best().Fill;
  fastest(rng, out, count);
}

const TVariantRegistry<TGaussDeviatesKernel>& GaussDeviatesVariants() {
  static const TVariantRegistry<TGaussDeviatesKernel> variants(
      "variant", {{"avx512", kAvx512Build, GaussDeviatesMismatch},
                  {"avx2", kAvx2Build, GaussDeviatesMismatch},
                  {"plain", kPlain}});
  return variants;
}

TGaussCheckPoints GaussDeviatesCheckPoints() {
  constexpr uint32_t kSmallestNormal = 0x00800000u;
  constexpr uint32_t kNearOne = 0x3f700000u;  // 0.9375
  constexpr uint32_t kOne = 0x3f800000u;
  constexpr uint32_t kStride = 16411;
  constexpr uint32_t kNearOneStride = 257;
  TGaussCheckPoints points;
  const auto add = [&points](uint32_t bits) {
    float s;
    std::memcpy(&s, &bits, sizeof s);
    points.S.push_back(s);
    // x1 alternates between s itself and -0.75, so the check points cover both signs.
    points.X1.push_back(points.X1.size() % 2 == 0 ? s : -0.75f);
  };
  for (uint32_t bits = kSmallestNormal; bits < kOne; bits += kStride) add(bits);
  // A second, finer pass over [0.9375, 1) adds points where the logarithm takes its other path.
  for (uint32_t bits = kNearOne; bits < kOne; bits += kNearOneStride) add(bits);
  add(kOne);
  return points;
}

std::string GaussDeviatesMismatch(const TGaussDeviatesKernel& variant) {
  const TGaussCheckPoints points = GaussDeviatesCheckPoints();
  const auto n = static_cast<int32_t>(points.S.size());
  std::vector<float> deviates(n);
  variant.DeviatesOf(points.X1.data(), points.S.data(), deviates.data(), n);
  for (int32_t i = 0; i < n; ++i) {
    const float expected = CRandom::DeviateOf({points.X1[i], points.S[i]});
    // The results are compared as bits, not with ==, so differing zeros or not-a-number results
    // also count as mismatches.
    if (std::memcmp(&expected, &deviates[i], sizeof expected) != 0) {
      char reason[160];
      std::snprintf(reason, sizeof reason,
                    "differs from the C library at x1 = %a, s = %a (deviate %a, not %a)",
                    static_cast<double>(points.X1[i]), static_cast<double>(points.S[i]),
                    static_cast<double>(deviates[i]), static_cast<double>(expected));
      return reason;
    }
  }
  return "";
}
