#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "report/TSha256.h"

// The result file of a run, opened so that nothing is lost or mixed: it must be a regular file
// (a FIFO or a device is never opened for writing), and the run holds an exclusive advisory lock
// on it from opening to closing, taken before the file is truncated, so a second run in the same
// directory cannot overwrite it. Every write and flush is checked: at the first failure one line
// on standard error names the file and the reason, and nothing more is written to it. The file
// keeps the SHA-256 of every byte written to it, so that a resume record can name its contents.
class TResultFile {
 public:
  enum class TOpenOutcome {
    Opened,
    CannotCreate,  // reported on standard error; the run goes on without the file
    InUse,         // another run holds the lock; reported on standard error, file untouched
  };

  // `program` starts every message on standard error.
  explicit TResultFile(std::string program) : Program(std::move(program)) {}
  ~TResultFile();
  TResultFile(const TResultFile&) = delete;
  TResultFile& operator=(const TResultFile&) = delete;

  TOpenOutcome Open(const char* path);
  // Opens the result file of an interrupted run to go on with it: it must exist and be a regular
  // file; it is locked as Open locks it, and nothing in it changes until Keep. On failure one
  // line on standard error says why (CannotCreate, or InUse).
  TOpenOutcome OpenExisting(const char* path);
  // The size of the file opened by OpenExisting, and `size` bytes of it from `offset` (false
  // when they cannot all be read).
  int64_t ExistingSize() const;
  bool ReadExisting(int64_t offset, char* into, size_t size) const;
  // Cuts the file opened by OpenExisting to its first `bytes` bytes, whose SHA-256 stream is
  // `kept`; the reports written after this are appended there. Returns false (after one line on
  // standard error) on failure.
  bool Keep(int64_t bytes, const TSha256& kept);

  // Whether every report reached the file: false when it could not be created or a write,
  // flush or close failed.
  bool IsComplete() const { return Complete; }

  void Write(std::string_view text);
  void Flush();
  // Every byte written to the file since it was opened (after Keep: the kept bytes too), as a
  // SHA-256 stream; after a successful Flush the file holds exactly these bytes.
  const TSha256& Written() const { return Hash; }
  // Closes the file (releasing the lock) and checks that the last buffered data were written.
  void Close();

 private:
  void Fail(const char* reason);
  // Locks the open descriptor; false (descriptor closed, message written) when another run
  // holds it.
  bool Lock(int fd, const char* path);

  const std::string Program;
  int Descriptor = -1;  // OpenExisting's, until Keep gives it a stream

  std::string Path;
  FILE* Stream = nullptr;
  bool Complete = false;
  TSha256 Hash;
};
