#include "random/GaussDeviates.h"

#include <cstdio>
#include <cstring>
#include <vector>

#ifdef LDPCSIM_X86_KERNELS
#include "random/GaussDeviatesKernels.h"
#include "simd/InstructionSets.h"
#endif

namespace {

#ifdef LDPCSIM_X86_KERNELS

// Accepted points (x1, s) whose deviates the vector variants must make as the C library does:
// s over the normal floats up to 1 (and densely near 1, where the logarithm takes its other
// path), x1 of both signs.
struct TCheckPoints {
  std::vector<float> X1;
  std::vector<float> S;
};
TCheckPoints LibraryCheckPoints() {
  constexpr uint32_t kSmallestNormal = 0x00800000u;
  constexpr uint32_t kNearOne = 0x3f700000u;  // 0.9375
  constexpr uint32_t kOne = 0x3f800000u;
  constexpr uint32_t kStride = 16411;
  constexpr uint32_t kNearOneStride = 257;
  TCheckPoints points;
  const auto add = [&points](uint32_t bits) {
    float s;
    std::memcpy(&s, &bits, sizeof s);
    points.S.push_back(s);
    points.X1.push_back(points.X1.size() % 2 == 0 ? s : -0.75f);
  };
  for (uint32_t bits = kSmallestNormal; bits < kOne; bits += kStride) add(bits);
  for (uint32_t bits = kNearOne; bits < kOne; bits += kNearOneStride) add(bits);
  add(kOne);
  return points;
}

// Why the kernel's deviates cannot stand in for Gauss's here; empty where they match.
std::string MismatchWithLibrary(const TGaussDeviatesKernel& kernel) {
  const TCheckPoints points = LibraryCheckPoints();
  const auto n = static_cast<int32_t>(points.S.size());
  std::vector<float> deviates(n);
  kernel.DeviatesOf(points.X1.data(), points.S.data(), deviates.data(), n);
  for (int32_t i = 0; i < n; ++i) {
    const float expected = CRandom::DeviateOf({points.X1[i], points.S[i]});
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

TGaussDeviatesLookup Usable(const TGaussDeviatesKernel& kernel,
                            const TInstructionSet& instructions) {
  if (!instructions.ProcessorRuns()) return {nullptr, instructions.Missing()};
  std::string mismatch = MismatchWithLibrary(kernel);
  if (!mismatch.empty()) return {nullptr, mismatch};
  return {kernel.Fill, ""};
}

#endif

TGaussDeviatesFill Fastest() {
  for (auto name = std::end(kGaussDeviatesVariants); name != std::begin(kGaussDeviatesVariants);) {
    const TGaussDeviatesLookup lookup = LookupGaussDeviates(*--name);
    if (lookup.Fill) return lookup.Fill;
  }
  return GaussDeviatesPlain;
}

}  // namespace

void GaussDeviatesPlain(CRandom& rng, float* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    out[i] = rng.Gauss();
  }
}

void GaussDeviates(CRandom& rng, float* out, int32_t count) {
  static const TGaussDeviatesFill fastest = Fastest();
  fastest(rng, out, count);
}

TGaussDeviatesLookup LookupGaussDeviates(std::string_view name) {
  if (name == "plain") return {GaussDeviatesPlain, ""};
#ifdef LDPCSIM_X86_KERNELS
  if (name == "avx2") {
    static const TGaussDeviatesLookup avx2 = Usable(kGaussDeviatesAvx2, kAvx2);
    return avx2;
  }
  if (name == "avx512") {
    static const TGaussDeviatesLookup avx512 = Usable(kGaussDeviatesAvx512, kAvx512);
    return avx512;
  }
#else
  if (name == "avx2" || name == "avx512") {
    return {nullptr, "not built on this architecture (the vector variants are x86-64 only)"};
  }
#endif
  return {nullptr, "unknown variant"};
}
