#pragma once

#include <cstdint>

// A clock reading: whole seconds since the clock's epoch and the milliseconds within them.
struct TClockReading {
  int64_t Seconds = 0;
  uint16_t Milliseconds = 0;
};

// Elapsed time between two readings, as whole seconds and milliseconds 0..999.
struct TElapsed {
  int32_t Seconds = 0;
  int32_t Milliseconds = 0;
};

// The two clocks of a run: the calendar clock dates its start; elapsed times are measured on the
// monotonic clock, which does not step when the calendar clock is set.
class TClock {
 public:
  virtual ~TClock() = default;
  virtual TClockReading ReadCalendar() const = 0;
  virtual TClockReading ReadMonotonic() const = 0;

  // The system's real-time and monotonic clocks.
  static const TClock& System();
};

TElapsed Elapsed(const TClockReading& from, const TClockReading& to);
// The local time of a calendar reading in the 24-character ctime layout with a two-digit day of
// the month, e.g. "Sat Mar 01 09:05:07 2025"; `text` must hold 25 characters.
void CalendarText(const TClockReading& reading, char* text);
