#include "driver/TResultFile.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

constexpr const char kNotRegular[] = "not a regular file";

}  // namespace

TResultFile::~TResultFile() {
  Close();
}

TResultFile::TOpenOutcome TResultFile::Open(const char* path) {
  Close();
  Path = path;
  Complete = false;
  auto cannotCreate = [&](const char* reason) {
    std::fprintf(stderr, "ldpcsim: cannot create %s: %s; reporting on the console only\n", path,
                 reason);
    return TOpenOutcome::CannotCreate;
  };
  // Non-blocking, so that a FIFO never holds the run up; checked to be a regular file before
  // anything is written or truncated.
  struct stat status {};
  if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return cannotCreate(kNotRegular);
  const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return cannotCreate(std::strerror(errno));
  auto abandon = [fd](int error) {
    close(fd);
    return error;
  };
  if (fstat(fd, &status) != 0) return cannotCreate(std::strerror(abandon(errno)));
  if (!S_ISREG(status.st_mode)) {
    abandon(0);
    return cannotCreate(kNotRegular);
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      abandon(0);
      std::fprintf(stderr, "ldpcsim: %s is in use by another run in this directory\n", path);
      return TOpenOutcome::InUse;
    }
    // A file system without locks: the file is still written, unguarded.
  }
  if (ftruncate(fd, 0) != 0) return cannotCreate(std::strerror(abandon(errno)));
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  Stream = fdopen(fd, "w");
  if (!Stream) return cannotCreate(std::strerror(abandon(errno)));
  Complete = true;
  return TOpenOutcome::Opened;
}

void TResultFile::Print(const char* format, ...) {
  if (!Complete) return;
  std::va_list args;
  va_start(args, format);
  const int written = std::vfprintf(Stream, format, args);
  va_end(args);
  if (written < 0) Fail(std::strerror(errno));
}

void TResultFile::Flush() {
  if (Complete && std::fflush(Stream) != 0) Fail(std::strerror(errno));
}

void TResultFile::Close() {
  if (!Stream) return;
  FILE* stream = Stream;
  Stream = nullptr;
  if (std::fclose(stream) != 0 && Complete) Fail(std::strerror(errno));
}

// The file stays open, and locked, until Close; what the stream still buffers is dropped, so the
// file keeps exactly what reached it.
void TResultFile::Fail(const char* reason) {
  std::fprintf(stderr, "ldpcsim: cannot write %s: %s; reporting on the console only\n",
               Path.c_str(), reason);
  Complete = false;
  if (Stream) __fpurge(Stream);
}
