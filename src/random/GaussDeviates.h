#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "random/CRandom.h"

// Gaussian deviates many at a time: out[0..count) receives what `count` successive rng.Gauss()
// calls return, bit for bit, and rng is left where those calls leave it. Runs the fastest
// variant this processor has whose deviates match the C library's here.
void GaussDeviates(CRandom& rng, float* out, int32_t count);

// The plain loop of Gauss calls that every other variant reproduces.
void GaussDeviatesPlain(CRandom& rng, float* out, int32_t count);

using TGaussDeviatesFill = void (*)(CRandom& rng, float* out, int32_t count);

// A variant, or null and why it cannot run here.
struct TGaussDeviatesLookup {
  TGaussDeviatesFill Fill = nullptr;
  std::string Unavailable;
};

// The variants by name, fastest last: the vector ones are x86-64 only.
inline constexpr const char* kGaussDeviatesVariants[] = {"plain", "avx2", "avx512"};
TGaussDeviatesLookup LookupGaussDeviates(std::string_view name);
