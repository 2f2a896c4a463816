#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/TPointCounters.h"
#include "run/TParameters.h"

// Where an interrupted run goes on, as its own result.txt tells: after every report the file
// holds the counters of the current point and the final counts of every earlier point, and every
// count follows from param.dat and the number of blocks committed.
struct TCheckpoint {
  // Bytes of the file to keep: up to the end of its last whole report (a cut tail is dropped),
  // or of its header and start time when it has no report.
  int64_t KeepBytes = 0;
  bool HasHeader = false;
  bool HasStartTime = false;
  // Every point of the sweep has its final report: nothing is left to do.
  bool Finished = false;
  // The point to go on with (its index in the sweep), whether its point line is kept, and its
  // counters after its last progress report (zero when it has none).
  int32_t Point = 0;
  bool PointStarted = false;
  TPointCounters Counters;
  // Blocks simulated by the points before it: the information-bit generator has drawn
  // (BlocksBefore + Counters.Blocks) * K values.
  int64_t BlocksBefore = 0;
  // The first report of the first point, if any: its blocks and channel errors, which the caller
  // can recompute to check the seed.
  int64_t FirstReportBlocks = 0;
  int64_t FirstReportChErr = 0;
};

struct TCodeShape {
  int32_t CodeLength;
  int32_t DataLength;
  float CodeRate;
  int32_t Iterations;
};

// Reads result.txt against param.dat: the header (code and iteration count), the sequence of
// point lines, every report's lines as the program writes them, and counts that follow the stop
// and progress rules. Returns the checkpoint, or one line saying what does not match.
std::variant<TCheckpoint, std::string> ReadCheckpoint(std::string_view text,
                                                      const TParameters& params,
                                                      const TCodeShape& code);
