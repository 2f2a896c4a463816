#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "code/DvbS2Codes.h"
#include "run/TParameters.h"

// How a parameter file was read.
enum class TParameterFile : int8_t {
  // The eight lines, and a ninth that names a code or does not begin with "code=".
  Complete,
  // No regular file that can be read, or one that ends before the eighth line feed.
  Incomplete,
  // The ninth line begins with "code=" but names none of the codes (ParseCodeValue).
  UnknownCode,
};

struct TParameterRead {
  TParameterFile Outcome = TParameterFile::Incomplete;
  // For UnknownCode: the ninth line without its line feed, as much of it as a message shows.
  std::string CodeLine;
};

// Reads the eight lines of a parameter file, one per field of TParameters and in that order, as
// the formatted input of "EbN0_low=%f", ..., "volume=%d", ..., "iter=%d" reads them: the key and
// its "=" are matched character for character, the number may be preceded by any white space
// (line ends included), and the rest of each line is skipped. A line that does not match leaves
// its field unchanged. `volume` is read as a 64-bit integer, the other integers as 32-bit ones;
// each saturates at its type's limits.
// Then the ninth line, if any: when it begins with "code=" (matched as the keys are), the rest of
// it up to the line feed, or to the end of the file when no line feed follows, must name a code
// (ParseCodeValue), which the parameters then hold; a ninth line that does not begin with "code="
// (notes, say) leaves the default code and is not read further. No line after the ninth is read.
// Returns Incomplete when the file cannot be opened or read, is not a regular file (a FIFO or a
// device is never waited on), or ends before the eighth line feed; UnknownCode for a "code=" line
// that names no code.
TParameterRead ReadParameters(TParameters& params, const char* path = "param.dat");

// The same from an open stream, which is left open and positioned after the last character read.
TParameterRead ReadParameters(TParameters& params, FILE* stream);

// The code the value of a "code=" line names: the value is a rate as kDvbS2Codes writes it
// ("3/4", "9/10"), alone for the normal frame or followed by one blank and "normal" or "short",
// with nothing after but one carriage return (of a CR LF line end). Returns null for any other
// value: an unknown rate or frame, an empty value, other blanks.
const TDvbS2Code* ParseCodeValue(std::string_view value);

// The codes as text: "normal 1/4, 1/3, ..., 9/10" + `between` + "short 1/4, ..., 8/9".
std::string CodeList(std::string_view between = "; ");

// Reads a decimal integer, consuming exactly the characters that fscanf's "%d" consumes: white
// space, an optional sign and the digits, after which only the first character that does not fit
// is pushed back. A sign without a digit after it stays consumed and converts nothing. A number
// outside the 64-bit range saturates to INT64_MIN or INT64_MAX. Returns whether a number was
// converted; on false `value` is unchanged.
bool ScanDecimalInt64(FILE* stream, int64_t& value);
// The same, saturating to INT32_MIN or INT32_MAX outside the 32-bit range.
bool ScanDecimalInt32(FILE* stream, int32_t& value);

// The exit status when param.dat was not read whole (`read` is not Complete), after at most one
// line on standard error naming `program`. Incomplete: 0 for a run, which ends silently; 1 for
// `resume`, after a line, so that a script resubmitting a cut run does not take the job for done.
// UnknownCode: 1, after a line quoting the ninth line and listing the codes.
int UnreadParametersStatus(const TParameterRead& read, bool resume, const char* program);
