#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TPhiKernel;

// A kernel looked up by name: the kernel, or why this build or processor has none of that name.
struct TPhiKernelLookup {
  const TPhiKernel* Kernel = nullptr;
  std::string Unavailable;  // empty where Kernel is set
};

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

  // Every kernel's name, fastest first: exact AVX-512, SLEEF's AVX-512, exact AVX2, SLEEF's
  // AVX2, scalar.
  static constexpr const char* kNames[] = {"avx512_exact", "avx512_sleef", "avx2_exact",
                                           "avx2_sleef", "scalar"};

  static const TPhiKernel& Scalar();
  // The fastest kernel this build and processor have.
  static const TPhiKernel& Best();
  // The first name of kNames for which usable(name) holds; scalar where none does.
  template <class Usable>
  static const char* Fastest(Usable&& usable);
  // The kernel of that name if this build and processor have it (and, for an exact kernel, if
  // it matches the C library here), else why not: an unknown name, a kernel not built for this
  // architecture or without SLEEF, a processor without its instructions, or the first value at
  // which an exact kernel differs from the C library.
  static TPhiKernelLookup Lookup(std::string_view name);
  static const TPhiKernel* Find(std::string_view name) { return Lookup(name).Kernel; }

  // The values at which an exact kernel is compared with the C library before its first use:
  // every 4099th float from just below 2^-45 to just above 32 (about 100000 values, a few
  // milliseconds) and the upper clamp boundary 32.
  static std::vector<float> LibraryCheckValues();
  // The first of those values at which kernel.PhiWithBound differs from the C library's Phi in
  // any bit, if one does.
  static std::optional<float> FirstDifferenceFromLibrary(const TPhiKernel& kernel);
};

template <class Usable>
const char* TPhiKernel::Fastest(Usable&& usable) {
  for (const char* name : kNames)
    if (usable(std::string_view(name))) return name;
  return Scalar().Name;
}
