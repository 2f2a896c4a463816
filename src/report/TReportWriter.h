#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/TPointCounters.h"
#include "report/ReportFormat.h"
#include "report/TClock.h"
#include "report/TResultFile.h"

// Writes every report line to the console and, when one is open, to the result file. A failing
// console write is ignored; the result file checks its own writes.
class TReportWriter {
 public:
  // `file` may be null: the reports then go to the console alone. Elapsed times are read from
  // `clock`'s monotonic clock.
  TReportWriter(FILE* console, TResultFile* file, const TClock& clock = TClock::System())
      : Console(console), File(file), Clock(clock) {}

  // `toFile` false, here and below: the console alone (the result file of a resumed run holds
  // these lines already).
  void WriteHeader(int32_t codeLength, int32_t dataLength, float codeRate, int32_t iterations,
                   bool toFile = true);
  void FlushFile();
  void WriteStartTime(const TClockReading& calendar, bool toFile = true);
  void WritePointLine(float ebN0, float esN0, bool toFile = true);
  // Counts, rates, elapsed time since `reference` and decoding speed; `progress` selects the
  // "--" form written every showStep blocks; `reference` is a monotonic reading. The speed counts
  // the bits made since `reference`: those of `counters` but the `bitsBefore` a resumed point
  // had already made. Flushes the result file.
  void WriteReport(bool progress, const TPointCounters& counters, const TClockReading& reference,
                   int64_t bitsBefore = 0);

  // A report's rates line for these counters: ChErr / ChBits, LDPCErr / Bits and
  // LDPCBLErr / Blocks, in double.
  static TRatesLine RatesOf(bool progress, const TPointCounters& counters);

  // Information kbit/s: (bits / (ms / 1000 + s)) / 1000, in that order.
  static double DecodingSpeed(int64_t bits, const TElapsed& elapsed);

 private:
  void ToFile(const std::string& text);

  FILE* Console;
  TResultFile* File;
  const TClock& Clock;
};
