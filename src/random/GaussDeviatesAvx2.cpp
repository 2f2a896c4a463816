// GaussDeviates with AVX2: the stretches of the stream stepped in vectors of 32-bit words, the
// deviates made two vectors at a time. Built with -mavx2 -mfma.
#include "random/GaussDeviatesKernels.h"
#include "random/GaussDeviatesVector.h"
#include "simd/VectorOps256.h"
#include "simd/VectorPack.h"

namespace {

// Stretches of the stream stepped side by side.
constexpr int kLanes = 16;
// Deviates made side by side: independent vectors whose dependency chains overlap.
using TPack = TVectorPack<TVectorOps256, 2>;

[[gnu::flatten]] void Fill(CRandom& rng, float* out, int32_t count) {
  gaussvector::FillDeviates<TPack, kLanes, gaussvector::TAppendOneByOne>(rng, out, count);
}

[[gnu::flatten]] void DeviatesOf(const float* x1, const float* s, float* out, int32_t n) {
  gaussvector::DeviatesOf<TPack>(x1, s, out, n);
}

}  // namespace

const TGaussDeviatesKernel kGaussDeviatesAvx2{Fill, DeviatesOf};
