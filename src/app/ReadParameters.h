#pragma once

#include <cstdint>
#include <cstdio>

#include "run/TParameters.h"

// Reads the eight lines of a parameter file, one per field of TParameters and in that order, as
// the formatted input of "EbN0_low=%f", ..., "volume=%d", ..., "iter=%d" reads them: the key and
// its "=" are matched character for character, the number may be preceded by any white space
// (line ends included), and the rest of each line is skipped. A line that does not match leaves
// its field unchanged. `volume` is read as a 64-bit integer, the other integers as 32-bit ones;
// each saturates at its type's limits.
// Returns false when the file cannot be opened or read, is not a regular file (a FIFO or a
// device is never waited on), or ends before the eighth line feed;
// lines after the eighth are never read.
bool ReadParameters(TParameters& params, const char* path = "param.dat");

// The same from an open stream, which is left open and positioned after the last line read.
bool ReadParameters(TParameters& params, FILE* stream);

// Reads a decimal integer, consuming exactly the characters that fscanf's "%d" consumes: white
// space, an optional sign and the digits, after which only the first character that does not fit
// is pushed back. A sign without a digit after it stays consumed and converts nothing. A number
// outside the 64-bit range saturates to INT64_MIN or INT64_MAX. Returns whether a number was
// converted; on false `value` is unchanged.
bool ScanDecimalInt64(FILE* stream, int64_t& value);
// The same, saturating to INT32_MIN or INT32_MAX outside the 32-bit range.
bool ScanDecimalInt32(FILE* stream, int32_t& value);

// The exit status when param.dat cannot be read (ReadParameters returned false): 0 for a run,
// which ends silently; 1 for `resume`, after one line on standard error naming `program`, so
// that a script resubmitting a cut run does not take the job for done.
int MissingParametersStatus(bool resume, const char* program);
