#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "report/TSha256.h"
#include "run/TParameters.h"
#include "run/TResumeRecord.h"

struct TCodeShape {
  int32_t CodeLength;
  int32_t DataLength;
  float CodeRate;
  int32_t Iterations;
};

// The result file as --resume reads it: its size, and `size` bytes from `offset` (false when
// they cannot all be read).
struct TResultBytes {
  int64_t Size = 0;
  std::function<bool(int64_t offset, char* into, size_t size)> Read;
};

// Where a resumed run goes on.
struct TResumeStart {
  TResumeRecord Record;
  // Every point of the sweep has its final report: nothing is left to do.
  bool Finished = false;
  // The SHA-256 stream of the kept bytes, the file's first Record.Length.
  TSha256 Kept;
  // Bytes after them: the cut tail of a report that did not complete.
  int64_t Dropped = 0;
};

// Proves that the result file is the prefix of the run param.dat describes, or says why not:
// the record (`recordText`) must parse, name exactly these parameters (the floats bit for bit)
// and code, hold counts that this run can reach at its point, and name a length the file holds
// whose bytes have the record's SHA-256 (read in pieces: memory stays flat whatever the file's
// size); the kept bytes must end with the header and start time or with the report the record
// describes. The reason is one line, without the file's name.
std::variant<TResumeStart, std::string> CheckResume(std::string_view recordText,
                                                    const TParameters& params,
                                                    const TCodeShape& code,
                                                    const TResultBytes& file);
