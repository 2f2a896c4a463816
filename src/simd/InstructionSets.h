#pragma once

// The x86-64 instruction sets the vector code is built for, and whether this processor runs
// them. Callers built for any instruction set may include it.
#if !defined(LDPCSIM_X86_KERNELS) || !defined(__x86_64__)
#error "the vector code is built only for x86-64, with LDPCSIM_X86_KERNELS defined"
#endif

#include "simd/TInstructionSet.h"

inline constexpr TInstructionSet kAvx2{
    "AVX2/FMA", [] { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }};
inline constexpr TInstructionSet kAvx512{
    "AVX-512F/DQ",
    [] { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"); }};
