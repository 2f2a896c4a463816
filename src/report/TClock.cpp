/*
 * Reads the system real-time and steady clocks as whole seconds plus milliseconds, subtracts two
 * readings, and formats a calendar reading as local text. System returns one shared TSystemClock.
 */
#include "report/TClock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

template <class Clock>
TClockReading Read() {
  const auto now = Clock::now().time_since_epoch();
  // Whole milliseconds are split by division: 12,345 ms gives 12 s and 345 ms.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  TClockReading reading;
  reading.Seconds = ms / 1000;
  reading.Milliseconds = static_cast<uint16_t>(ms % 1000);
  return reading;
}

class TSystemClock final : public TClock {
 public:
  TClockReading ReadCalendar() const override { return Read<std::chrono::system_clock>(); }
  TClockReading ReadMonotonic() const override { return Read<std::chrono::steady_clock>(); }
};

}  // namespace

const TClock& TClock::System() {
  static const TSystemClock clock;
  return clock;
}

TElapsed Elapsed(const TClockReading& from, const TClockReading& to) {
  TElapsed e;
  e.Seconds = static_cast<int32_t>(to.Seconds - from.Seconds);
  // Borrows a second when the milliseconds go negative: from 5.900 to 7.100 gives 2 s and -800 ms,
  // which becomes 1 s and 200 ms.
  e.Milliseconds = static_cast<int32_t>(to.Milliseconds) - static_cast<int32_t>(from.Milliseconds);
  if (e.Milliseconds < 0) {
    e.Seconds -= 1;
    e.Milliseconds += 1000;
  }
  return e;
}

void CalendarText(const TClockReading& reading, char* text) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = static_cast<std::time_t>(reading.Seconds);
  std::tm local{};
  localtime_r(&t, &local);
  // The modulos keep table indices in range and the year at four digits, so the text stays at 24
  // characters plus the NUL in 25. Unlike ctime, "%02d" pads the day with a zero.
  std::snprintf(text, 25, "%s %s %02d %02d:%02d:%02d %04d", kDays[local.tm_wday % 7],
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, (local.tm_year + 1900) % 10000);
}
