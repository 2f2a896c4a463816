// GaussDeviates with AVX-512: the stretches of the stream stepped in vectors of 32-bit words, the
// deviates made two vectors at a time. Built with -mavx512f -mavx512dq.
#include "random/GaussDeviatesKernels.h"
#include "random/GaussDeviatesVector.h"
#include "simd/VectorOps512.h"
#include "simd/VectorPack.h"

namespace {

// Stretches of the stream stepped side by side.
constexpr int kLanes = 32;
// Deviates made side by side: independent vectors whose dependency chains overlap.
using TPack = TVectorPack<TVectorOps512, 2>;

[[gnu::flatten]] void Fill(CRandom& rng, float* out, int32_t count) {
  gaussvector::FillDeviates<TPack, kLanes>(rng, out, count);
}

[[gnu::flatten]] void DeviatesOf(const float* x1, const float* s, float* out, int32_t n) {
  gaussvector::DeviatesOf<TPack>(x1, s, out, n);
}

}  // namespace

const TGaussDeviatesKernel kGaussDeviatesAvx512{Fill, DeviatesOf};
