// GaussDeviates with AVX-512: the stretches of the stream stepped in vectors of 32-bit words, the
// deviates made two vectors at a time. Built with -mavx512f -mavx512dq.
#include <immintrin.h>

#include "random/GaussDeviatesKernels.h"
#include "random/GaussDeviatesVector.h"
#include "simd/VectorOps512.h"
#include "simd/VectorPack.h"

namespace {

// Stretches of the stream stepped side by side.
constexpr int kLanes = 32;
// Deviates made side by side: independent vectors whose dependency chains overlap.
using TPack = TVectorPack<TVectorOps512, 2>;

// Appends lane l's accepted points of a batch as gaussvector::TAppendOneByOne does, 16 attempts
// at a time: gathered down the batch's column of the lane, the accepted ones compressed to the
// front. The whole vector is stored; the places past the accepted points lie within the lane's
// attempts not yet passed, and later points overwrite them.
struct TAppendCompressed {
  static constexpr int32_t kAttempts = 16;
  static_assert(gaussvector::kBatchAttempts % kAttempts == 0);

  static int32_t Append(const gaussvector::TBatchPoints<kLanes>& batch, int l, float* laneX1,
                        float* laneS, int32_t count) {
    const __m512i rows =
        _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           _mm512_set1_epi32(kLanes));
    for (int32_t a = 0; a < gaussvector::kBatchAttempts; a += kAttempts) {
      const __m512 x1 = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xFFFF, rows, &batch.X1[a][l],
                                                 sizeof(float));
      const __m512 s = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xFFFF, rows, &batch.S[a][l],
                                                sizeof(float));
      const __m512i keep = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, rows,
                                                       &batch.Keep[a][l], sizeof(int32_t));
      const __mmask16 accepted = _mm512_test_epi32_mask(keep, keep);
      _mm512_storeu_ps(laneX1 + count, _mm512_maskz_compress_ps(accepted, x1));
      _mm512_storeu_ps(laneS + count, _mm512_maskz_compress_ps(accepted, s));
      count += __builtin_popcount(accepted);
    }
    return count;
  }
};

[[gnu::flatten]] void Fill(CRandom& rng, float* out, int32_t count) {
  gaussvector::FillDeviates<TPack, kLanes, TAppendCompressed>(rng, out, count);
}

[[gnu::flatten]] void DeviatesOf(const float* x1, const float* s, float* out, int32_t n) {
  gaussvector::DeviatesOf<TPack>(x1, s, out, n);
}

}  // namespace

const TGaussDeviatesKernel kGaussDeviatesAvx512{Fill, DeviatesOf};
