#pragma once

#include <cstdint>

// A reading of the wall clock: whole seconds since the epoch and the milliseconds within them.
struct TClockReading {
  int64_t Seconds = 0;
  uint16_t Milliseconds = 0;
};

// Elapsed time between two readings, as whole seconds and milliseconds 0..999.
struct TElapsed {
  int32_t Seconds = 0;
  int32_t Milliseconds = 0;
};

TClockReading ReadClock();
TElapsed Elapsed(const TClockReading& from, const TClockReading& to);
// The local time of `reading` in the 24-character ctime layout with a two-digit day of the
// month, e.g. "Sat Mar 01 09:05:07 2025"; `text` must hold 25 characters.
void CalendarText(const TClockReading& reading, char* text);
