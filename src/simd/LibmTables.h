#pragma once

// Built only for x86-64, as the vector kernels are (see PhiKernelVector.h).
#if !defined(LDPCSIM_X86_KERNELS) || !defined(__x86_64__)
#error "the C library's tables serve only the x86-64 vector kernels, built with LDPCSIM_X86_KERNELS"
#endif

#include <cstdint>

// The C library's exp and log constants and tables (see LibmTables.cpp), as 64-bit patterns.
// Log constants: ln2hi, ln2lo, A[0..4] (main polynomial), B[0..10] (polynomial near 1).
extern const uint64_t kLibmLogConstants[18];
// Log table: invc, logc of each of the 128 subintervals.
extern const uint64_t kLibmLogTable[256];
// Exp constants: 128/ln2, -ln2hi/128, -ln2lo/128, C2..C5, rounding shift 0x1.8p52.
extern const uint64_t kLibmExpConstants[8];
// Exp table: tail, scale bits of each 2^(i/128).
extern const uint64_t kLibmExpTable[256];
