#pragma once

#include <cstdint>

// The error counters of one point of the sweep: 64-bit, so that no point of any length can
// overflow them.
struct TPointCounters {
  int64_t Blocks = 0;
  int64_t Bits = 0;
  int64_t ChBits = 0;
  int64_t ChErr = 0;
  int64_t LDPCErr = 0;
  int64_t LDPCBLErr = 0;
};
