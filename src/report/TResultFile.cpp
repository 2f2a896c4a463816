#include "report/TResultFile.h"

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
    std::fprintf(stderr, "%s: cannot create %s: %s; reporting on the console only\n",
                 Program.c_str(), path, reason);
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
  if (!Lock(fd, path)) return TOpenOutcome::InUse;
  if (ftruncate(fd, 0) != 0) return cannotCreate(std::strerror(abandon(errno)));
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  Stream = fdopen(fd, "w");
  if (!Stream) return cannotCreate(std::strerror(abandon(errno)));
  Complete = true;
  return TOpenOutcome::Opened;
}

bool TResultFile::Lock(int fd, const char* path) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return true;
  // Any other failure is a file system without locks: the file is still written, unguarded.
  close(fd);
  std::fprintf(stderr, "%s: %s is in use by another run in this directory\n", Program.c_str(),
               path);
  return false;
}

TResultFile::TOpenOutcome TResultFile::OpenExisting(const char* path, std::string& contents) {
  Close();
  Path = path;
  Complete = false;
  auto cannotResume = [&](const char* reason) {
    std::fprintf(stderr, "%s: cannot resume: %s: %s\n", Program.c_str(), path, reason);
    return TOpenOutcome::CannotCreate;
  };
  struct stat status {};
  if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return cannotResume(kNotRegular);
  const int fd = open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return cannotResume(std::strerror(errno));
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return cannotResume(kNotRegular);
  }
  if (!Lock(fd, path)) return TOpenOutcome::InUse;
  contents.clear();
  char buffer[65536];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      return cannotResume(std::strerror(error));
    }
    contents.append(buffer, static_cast<size_t>(got));
  }
  Descriptor = fd;
  return TOpenOutcome::Opened;
}

bool TResultFile::Keep(int64_t bytes) {
  const int fd = Descriptor;
  Descriptor = -1;
  if (fd < 0) return false;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (ftruncate(fd, bytes) != 0 || lseek(fd, bytes, SEEK_SET) != bytes ||
      !(Stream = fdopen(fd, "w"))) {
    const int error = errno;
    close(fd);
    std::fprintf(stderr, "%s: cannot resume: %s: %s\n", Program.c_str(), Path.c_str(),
                 std::strerror(error));
    return false;
  }
  Complete = true;
  return true;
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
  if (Descriptor >= 0) close(Descriptor);
  Descriptor = -1;
  if (!Stream) return;
  FILE* stream = Stream;
  Stream = nullptr;
  if (std::fclose(stream) != 0 && Complete) Fail(std::strerror(errno));
}

// The file stays open, and locked, until Close; what the stream still buffers is dropped, so the
// file keeps exactly what reached it.
void TResultFile::Fail(const char* reason) {
  std::fprintf(stderr, "%s: cannot write %s: %s; reporting on the console only\n", Program.c_str(),
               Path.c_str(), reason);
  Complete = false;
  if (Stream) __fpurge(Stream);
}
