#pragma once

#include <cstdint>
#include <cstdio>

#include "driver/TClock.h"
#include "driver/TPointCounters.h"
#include "driver/TResultFile.h"

// Writes every report line to the console and, when one is open, to the result file. A failing
// console write is ignored; the result file checks its own writes.
class TReportWriter {
 public:
  // `file` may be null: the reports then go to the console alone. Elapsed times are read from
  // `clock`'s monotonic clock.
  TReportWriter(FILE* console, TResultFile* file, const TClock& clock = TClock::System())
      : Console(console), File(file), Clock(clock) {}

  void WriteHeader(int32_t codeLength, int32_t dataLength, float codeRate, int32_t iterations);
  void FlushFile();
  void WriteStartTime(const TClockReading& calendar);
  void WritePointLine(float ebN0, float esN0);
  // Counts, rates, elapsed time since `reference` and decoding speed; `progress` selects the
  // "--" form written every showStep blocks; `reference` is a monotonic reading. Flushes the
  // result file.
  void WriteReport(bool progress, const TPointCounters& counters, const TClockReading& reference);

  // Information kbit/s: (bits / (ms / 1000 + s)) / 1000, in that order.
  static double DecodingSpeed(int32_t bits, const TElapsed& elapsed);

 private:
  template <class... Args>
  void Both(const char* format, Args... args);
  template <class... Args>
  void ToFile(const char* format, Args... args);

  FILE* Console;
  TResultFile* File;
  const TClock& Clock;
};
