/*
 * Keeps one resume record whose parameters and code are set once at construction. Each Save fills
 * in where the run stands and the result file's written length and digest, then replaces the
 * record file atomically.
 */
#include "run/TResumeRecorder.h"

#include <cstdio>
#include <utility>

#include "report/SmallFile.h"

TResumeRecorder::TResumeRecorder(std::string path, const TParameters& params,
                                 const TCodeShape& code, const TResultFile& file,
                                 std::string program)
    : Path(std::move(path)), File(file), Program(std::move(program)) {
  Record.Params = params;
  Record.CodeLength = code.CodeLength;
  Record.DataLength = code.DataLength;
  Record.Iterations = code.Iterations;
}

void TResumeRecorder::Save(int32_t point, TLastReport last, const TPointCounters& counts,
                           int64_t blocksBefore) {
  // Once the result file is no longer complete, nothing is saved, so the record stays at the last
  // report saved.
  if (!File.IsComplete()) return;
  Record.Point = point;
  Record.Last = last;
  Record.Counts = counts;
  Record.Counts.ChBits = 0;
  Record.BlocksBefore = blocksBefore;
  Record.Length = static_cast<int64_t>(File.Written().Length());
  Record.Hash = File.Written().Digest();
  const std::string error = WriteFileAtomically(Path, FormatResumeRecord(Record));
  // After a first failure, later writes only keep Failure set: the message is printed once, and a
  // later success does not clear it.
  if (error.empty() || Failure) {
    Failure = Failure || !error.empty();
    return;
  }
  Failure = true;
  std::fprintf(stderr, "%s: cannot write %s: %s; --resume would go on from an earlier report\n",
               Program.c_str(), Path.c_str(), error.c_str());
}
