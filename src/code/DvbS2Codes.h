#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Information bits per row of an address table (the DVB-S2 group size).
inline constexpr int32_t kGroupSize = 360;

enum class TFrame : int8_t { Normal, Short };

// One LDPC code of DVB-S2: its frame, its nominal rate as the standard writes it ("3/4"), N, K
// and its table of parity bit accumulator addresses, row after row: the row's number of
// addresses, then the addresses as printed. Row r (from 0) serves information bits
// kGroupSize * r to kGroupSize * (r + 1) - 1, so the table has K / kGroupSize rows.
struct TDvbS2Code {
  TFrame Frame;
  std::string_view Rate;
  int32_t CodeLength;
  int32_t DataLength;
  std::span<const int32_t> Table;

  // "normal 3/4", "short 1/2".
  std::string Name() const;
};

inline constexpr int kDvbS2CodeCount = 21;

// The 11 normal-frame codes in increasing rate, then the 10 short-frame ones.
extern const TDvbS2Code kDvbS2Codes[kDvbS2CodeCount];

// Rate 1/2, normal frame: the code of a run that names none, and its place in kDvbS2Codes.
inline constexpr int32_t kDefaultDvbS2CodeIndex = 3;
const TDvbS2Code& DefaultDvbS2Code();

// The code of that frame and nominal rate, or null.
const TDvbS2Code* FindDvbS2Code(TFrame frame, std::string_view rate);

// The frame's word: "normal" or "short".
std::string_view FrameName(TFrame frame);
