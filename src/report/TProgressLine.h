#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/TPointCounters.h"
#include "report/TClock.h"

// One line on a terminal that tells how the current point goes: its Eb/N0, the blocks done and
// the most that `volume` allows, the block errors and maxBlockErr, the speed since the point
// started (or was resumed), and the time to its end at that speed. Rewritten in place at most
// four times a second; erased before any report is printed, so that it never mixes with them.
class TProgressLine {
 public:
  // Shows nothing when `terminal` is null.
  TProgressLine(FILE* terminal, const TClock& clock) : Terminal(terminal), Clock(clock) {}
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  // A point starts, or goes on from `start` after a resume.
  void StartPoint(float ebN0, int64_t blockLimit, int32_t maxBlockErr, int32_t bitsPerBlock,
                  const TPointCounters& start);
  // Shows the point's counters, unless the line was shown less than kInterval ago.
  void Update(const TPointCounters& counters);
  // Clears the line, if one is shown.
  void Erase();

  // The line's text after `seconds` of the point in which `done` blocks were made: kbit/s from
  // those blocks, the time to the end from the sooner of the volume's block limit and the block
  // at which maxBlockErr errors are expected at the error rate seen so far.
  static std::string Text(float ebN0, const TPointCounters& counters, int64_t blockLimit,
                          int32_t maxBlockErr, int32_t bitsPerBlock, int64_t done, double seconds);

  static constexpr int32_t kIntervalMs = 250;

 private:
  FILE* const Terminal;
  const TClock& Clock;
  bool Shown = false;
  float EbN0 = 0.0f;
  int64_t BlockLimit = 0;
  int32_t MaxBlockErr = 0;
  int32_t BitsPerBlock = 0;
  int64_t StartBlocks = 0;
  TClockReading Start;
  TClockReading LastShown;
};
