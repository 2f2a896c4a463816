#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/TPointCounters.h"
#include "report/TSha256.h"
#include "run/TParameters.h"

// The last report a result file holds.
enum class TLastReport {
  None,      // the header and start time only
  Progress,  // a progress report of the point the run goes on with
  Final,     // the final report of the point before it
};

// The resume record: where a run stands after the report its result file holds last, and which
// bytes that file holds up to there. The run writes it beside the result file (the result file's
// name + ".resume") after the header and after every report, once the result file is flushed;
// --resume goes on only from a record that matches param.dat and the file.
struct TResumeRecord {
  static constexpr int32_t kVersion = 1;

  // The eight values of param.dat's first lines, the floats bit for bit (Params.Code is not
  // recorded: CodeLength and DataLength name the code).
  TParameters Params;
  // The code: its length, data length (which identify a DVB-S2 code) and the iterations the
  // decoder runs.
  int32_t CodeLength = 0;
  int32_t DataLength = 0;
  int32_t Iterations = 0;
  // The point the run goes on with (its index in the sweep).
  int32_t Point = 0;
  TLastReport Last = TLastReport::None;
  // The counts of the last report (all zero for None); ChBits is Blocks * CodeLength.
  TPointCounters Counts;
  // Blocks of the points before `Point`: the information-bit generator has drawn (BlocksBefore
  // + the blocks of a progress report) * DataLength values.
  int64_t BlocksBefore = 0;
  // The result file's bytes up to the end of the last report: how many, and their SHA-256.
  int64_t Length = 0;
  TSha256::TDigest Hash{};
};

// The record's text: a version line and one line per value, "name value", in a fixed order; the
// floats as their IEEE bit patterns in hexadecimal.
std::string FormatResumeRecord(const TResumeRecord& record);

// Reads a record back. It must be exactly the text FormatResumeRecord prints for the values it
// reads (no other spacing, sign or leading zero), of this version; a count past 2^63 - 1 is
// refused, never wrapped. Returns the record or one line naming the first line that differs.
std::variant<TResumeRecord, std::string> ParseResumeRecord(std::string_view text);
