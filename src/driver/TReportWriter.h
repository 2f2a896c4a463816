#pragma once

#include <cstdint>
#include <cstdio>

#include "driver/TClock.h"
#include "driver/TPointCounters.h"

// Writes every report line to the console and, when one is open, to the result file.
class TReportWriter {
 public:
  // `file` may be null: the reports then go to the console alone.
  TReportWriter(FILE* console, FILE* file) : Console(console), File(file) {}

  void WriteHeader(int32_t codeLength, int32_t dataLength, float codeRate, int32_t iterations);
  void FlushFile();
  void WriteStartTime(const TClockReading& reference);
  void WritePointLine(float ebN0, float esN0);
  // Counts, rates, elapsed time since `reference` and decoding speed; `progress` selects the
  // "--" form written every showStep blocks. Flushes the result file.
  void WriteReport(bool progress, const TPointCounters& counters, const TClockReading& reference);

  // Information kbit/s: (bits / (ms / 1000 + s)) / 1000, in that order.
  static double DecodingSpeed(int32_t bits, const TElapsed& elapsed);

 private:
  template <class... Args>
  void Both(const char* format, Args... args);
  template <class... Args>
  void ToFile(const char* format, Args... args);

  FILE* Console;
  FILE* File;
};
