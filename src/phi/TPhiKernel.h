#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "simd/TVariantRegistry.h"

struct TPhiKernel;

// A kernel looked up by name: the kernel, or why this build or processor has none of that name.
using TPhiKernelLookup = TVariantLookup<TPhiKernel>;

// Batch evaluation of the decoder's Phi(x) = ln(e^|x| + 1) - ln(e^|x| - 1), clamped as
// checknode::Phi clamps it. The scalar kernel calls the C library. The exact kernels
// (AVX2, AVX-512) repeat the C library's exp and log operation for operation and give its values
// bit for bit. The SLEEF kernels use SLEEF's exponential and logarithm, report for each value a
// bound on how far it can lie from the C library's, and settle every single-precision rounding
// that the bound leaves open with the C library. All rounded results match the scalar kernel bit
// for bit. The vector kernels are built only for x86-64.
struct TPhiKernel {
  const char* Name;
  // phi[i] = Phi(x[i]) in double precision and bound[i] >= |phi[i] - C library's Phi(x[i])|,
  // 0 where phi[i] is the C library's value.
  void (*PhiWithBound)(const float* x, double* phi, double* bound, int32_t n);
  // out[i] = single-precision value of the C library's Phi(x[i]).
  void (*PhiRounded)(const float* x, float* out, int32_t n);

  // Every kernel, fastest first: exact AVX-512, SLEEF's AVX-512, exact AVX2, SLEEF's AVX2,
  // scalar. An exact kernel runs only where it matches the C library (MismatchWithLibrary).
  static const TVariantRegistry<TPhiKernel>& Kernels();
  static const TPhiKernel& Scalar();
  // The fastest kernel this build and processor have.
  static const TPhiKernel& Best() { return Kernels().Best(); }
  // The kernel of that name if this build and processor have it, else why not.
  static TPhiKernelLookup Lookup(std::string_view name) { return Kernels().Lookup(name); }

  // The values at which an exact kernel is compared with the C library before its first use:
  // every 4099th float from just below 2^-45 to just above 32 (about 100000 values, a few
  // milliseconds) and the upper clamp boundary 32.
  static std::vector<float> LibraryCheckValues();
  // Where kernel.PhiWithBound differs from the C library's Phi in any bit, at the first of those
  // values where it does; empty where it does nowhere.
  static std::string MismatchWithLibrary(const TPhiKernel& kernel);
};
