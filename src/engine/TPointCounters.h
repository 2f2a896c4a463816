#pragma once

#include <cstdint>

// The error counters of one point of the sweep.
struct TPointCounters {
  int32_t Blocks = 0;
  int32_t Bits = 0;
  int32_t ChBits = 0;
  int32_t ChErr = 0;
  int32_t LDPCErr = 0;
  int32_t LDPCBLErr = 0;
};
