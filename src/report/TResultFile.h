#pragma once

#include <cstdio>
#include <string>
#include <utility>

// The result file of a run, opened so that nothing is lost or mixed: it must be a regular file
// (a FIFO or a device is never opened for writing), and the run holds an exclusive advisory lock
// on it from opening to closing, taken before the file is truncated, so a second run in the same
// directory cannot overwrite it. Every write and flush is checked: at the first failure one line
// on standard error names the file and the reason, and nothing more is written to it.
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
  // file; it is locked as Open locks it and read into `contents`, and nothing in it changes until
  // Keep. On failure one line on standard error says why (CannotCreate, or InUse).
  TOpenOutcome OpenExisting(const char* path, std::string& contents);
  // Cuts the file opened by OpenExisting to its first `bytes` bytes; the reports written after
  // this are appended there. Returns false (after one line on standard error) on failure.
  bool Keep(int64_t bytes);

  // Whether every report reached the file: false when it could not be created or a write,
  // flush or close failed.
  bool IsComplete() const { return Complete; }

  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Flush();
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
};
