#pragma once

#include <cstdint>

// Vector Phi kernels (see TPhiKernel); each runs only on a processor with its instruction set.
void Avx2PhiWithBound(const float* x, double* phi, double* bound, int32_t n);
void Avx2PhiRounded(const float* x, float* out, int32_t n);
void Avx512PhiWithBound(const float* x, double* phi, double* bound, int32_t n);
void Avx512PhiRounded(const float* x, float* out, int32_t n);
