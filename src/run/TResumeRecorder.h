#pragma once

#include <cstdint>
#include <string>

#include "engine/TPointCounters.h"
#include "report/TResultFile.h"
#include "run/CheckResume.h"
#include "run/TResumeRecord.h"

// Keeps the resume record of a run beside its result file: after the header and after every
// report, once the result file has been flushed, the record is replaced atomically by one naming
// where the run stands and the bytes of the result file so far. Nothing is recorded once a write
// to the result file has failed: the record then stays at the last report the file holds whole.
class TResumeRecorder {
 public:
  // `program` starts every message on standard error.
  TResumeRecorder(std::string path, const TParameters& params, const TCodeShape& code,
                  const TResultFile& file, std::string program);
  TResumeRecorder(const TResumeRecorder&) = delete;
  TResumeRecorder& operator=(const TResumeRecorder&) = delete;

  // The run goes on with point `point`, after `last` with `counts` (see TResumeRecord).
  void Save(int32_t point, TLastReport last, const TPointCounters& counts, int64_t blocksBefore);
  // Whether a record could not be written (said once on standard error).
  bool Failed() const { return Failure; }

  // The record's name beside a result file.
  static std::string PathFor(const std::string& resultPath) { return resultPath + ".resume"; }

 private:
  const std::string Path;
  TResumeRecord Record;
  const TResultFile& File;
  const std::string Program;
  bool Failure = false;
};
