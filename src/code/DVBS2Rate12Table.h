#pragma once

#include <cstdint>

// The DVB-S2 rate-1/2 normal-frame code table: one row per group of kGroupSize information bits;
// element 0 is the number of addresses, elements 1..8 the addresses, unused elements 0.
// Information bits per row of the table (the DVB-S2 group size).
inline constexpr int32_t kGroupSize = 360;
inline constexpr int kDVBS2Rate12Rows = 90;
inline constexpr int kDVBS2TableColumns = 9;

extern const int32_t kDVBS2Rate12Table[kDVBS2Rate12Rows][kDVBS2TableColumns];
