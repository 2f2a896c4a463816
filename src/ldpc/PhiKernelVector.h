#pragma once

#include <cstdint>

#include "ldpc/TPhiKernel.h"

// Vector Phi kernels (see TPhiKernel); each runs only on a processor with its instruction set.
void Avx2PhiWithBound(const float* x, double* phi, double* bound, int32_t n);
void Avx2PhiRounded(const float* x, float* out, int32_t n);
void Avx512PhiWithBound(const float* x, double* phi, double* bound, int32_t n);
void Avx512PhiRounded(const float* x, float* out, int32_t n);

// The C library's Phi itself, computed four (AVX2) or eight (AVX-512) values at a time (bound 0).
void Avx2ExactPhiWithBound(const float* x, double* phi, double* bound, int32_t n);
void Avx2ExactPhiRounded(const float* x, float* out, int32_t n);
void Avx512ExactPhiWithBound(const float* x, double* phi, double* bound, int32_t n);
void Avx512ExactPhiRounded(const float* x, float* out, int32_t n);
void Avx512ExactDecodeCheckGroups(const TCheckGroups& groups, const float* posterior,
                                  float* nextPosterior);

// One iteration's check pass and message update for every check of `groups`, reading the
// previous posteriors and adding the new messages to `nextPosterior` in increasing check order,
// with the same values as the scalar decoder. AVX-512 only.
void Avx512DecodeCheckGroups(const TCheckGroups& groups, const float* posterior,
                             float* nextPosterior);
