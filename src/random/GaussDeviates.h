#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "random/CRandom.h"
#include "simd/TVariantRegistry.h"

// Gaussian deviates many at a time: out[0..count) receives what `count` successive rng.Gauss()
// calls return, bit for bit, and rng is left where those calls leave it. Runs the fastest
// variant this processor has whose deviates match the C library's here.
void GaussDeviates(CRandom& rng, float* out, int32_t count);

// The plain loop of Gauss calls that every other variant reproduces.
void GaussDeviatesPlain(CRandom& rng, float* out, int32_t count);

using TGaussDeviatesFill = void (*)(CRandom& rng, float* out, int32_t count);

// A variant of GaussDeviates.
struct TGaussDeviatesKernel {
  TGaussDeviatesFill Fill;
  // The deviates of n accepted points (x1[i], s[i]), as CRandom::DeviateOf makes each; null for
  // the plain loop, which is CRandom's own.
  void (*DeviatesOf)(const float* x1, const float* s, float* out, int32_t n);
};

// A variant looked up by name: the variant, or why this build or processor cannot run it.
using TGaussDeviatesLookup = TVariantLookup<TGaussDeviatesKernel>;

// Every variant, fastest first: avx512, avx2 (the vector ones x86-64 only, each run only where
// its deviates match the C library's: GaussDeviatesMismatch), plain.
const TVariantRegistry<TGaussDeviatesKernel>& GaussDeviatesVariants();

// Accepted points (x1, s) whose deviates a vector variant must make as the C library does before
// its first use: s over the normal floats up to 1 (and densely near 1, where the logarithm takes
// its other path), x1 of both signs.
struct TGaussCheckPoints {
  std::vector<float> X1;
  std::vector<float> S;
};
TGaussCheckPoints GaussDeviatesCheckPoints();
// Where the variant's DeviatesOf differs from CRandom::DeviateOf in any bit, at the first check
// point where it does; empty where it does nowhere.
std::string GaussDeviatesMismatch(const TGaussDeviatesKernel& variant);
