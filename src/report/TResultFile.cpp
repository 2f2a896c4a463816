/*
 * Opens, locks, writes and closes a run's result file through a stdio stream over a raw
 * descriptor, feeding every byte written into a SHA-256 stream. A fresh run calls Open, which
 * truncates the file. A resume calls OpenExisting, reads the file with ExistingSize and
 * ReadExisting, then calls Keep, which cuts it and turns the descriptor into the stream. After the
 * first failed write, flush or close, Fail clears Complete, and later Write and Flush calls do
 * nothing.
 */
#include "report/TResultFile.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char kNotRegular[] = "not a regular file";

}  // namespace

TResultFile::~TResultFile() {
  Close();
}

TResultFile::TOpenOutcome TResultFile::Open(const char* path) {
  // A file opened earlier is closed first, releasing its lock and stream.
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
  // The path is checked before opening and the opened descriptor again with fstat, since the path
  // may name another file between the two calls.
  if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return cannotCreate(kNotRegular);
  const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return cannotCreate(std::strerror(errno));
  // The error is taken as an argument before close runs, so close cannot change the errno that is
  // reported.
  auto abandon = [fd](int error) {
    close(fd);
    return error;
  };
  if (fstat(fd, &status) != 0) return cannotCreate(std::strerror(abandon(errno)));
  if (!S_ISREG(status.st_mode)) {
    abandon(0);
    return cannotCreate(kNotRegular);
  }
  // On InUse, Lock has already closed the descriptor.
  if (!Lock(fd, path)) return TOpenOutcome::InUse;
  // Truncation comes only after the lock is held, so a file locked by another run is never
  // emptied.
  if (ftruncate(fd, 0) != 0) return cannotCreate(std::strerror(abandon(errno)));
  // The file is now empty, so the hash starts over.
  Hash = TSha256();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // From here the stream owns the descriptor, and fclose in Close closes it.
  Stream = fdopen(fd, "w");
  if (!Stream) return cannotCreate(std::strerror(abandon(errno)));
  Complete = true;
  return TOpenOutcome::Opened;
}

bool TResultFile::Lock(int fd, const char* path) {
  // True on success and on every error other than EWOULDBLOCK.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return true;
  // Any other failure is a file system without locks: the file is still written, unguarded.
  close(fd);
  std::fprintf(stderr, "%s: %s is in use by another run in this directory\n", Program.c_str(),
               path);
  return false;
}

TResultFile::TOpenOutcome TResultFile::OpenExisting(const char* path) {
  Close();
  Path = path;
  Complete = false;
  auto cannotResume = [&](const char* reason) {
    std::fprintf(stderr, "%s: cannot resume: %s: %s\n", Program.c_str(), path, reason);
    return TOpenOutcome::CannotCreate;
  };
  struct stat status {};
  if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return cannotResume(kNotRegular);
  // There is no O_CREAT and no truncation: the file must already exist, and its bytes stay as they
  // are.
  const int fd = open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return cannotResume(std::strerror(errno));
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return cannotResume(kNotRegular);
  }
  if (!Lock(fd, path)) return TOpenOutcome::InUse;
  Descriptor = fd;
  return TOpenOutcome::Opened;
}

int64_t TResultFile::ExistingSize() const {
  struct stat status {};
  // Gives -1 when no descriptor is held or fstat fails.
  return Descriptor >= 0 && fstat(Descriptor, &status) == 0 ? status.st_size : -1;
}

bool TResultFile::ReadExisting(int64_t offset, char* into, size_t size) const {
  while (size > 0) {
    // pread leaves the file offset alone. Short reads are continued and EINTR is retried, while
    // end of file (0) or any other error gives false.
    const ssize_t got = pread(Descriptor, into, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    offset += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool TResultFile::Keep(int64_t bytes, const TSha256& kept) {
  const int fd = Descriptor;
  // Descriptor is cleared first: on failure the descriptor is closed here, and on success the
  // stream owns it.
  Descriptor = -1;
  if (fd < 0) return false;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The seek puts the stream right after the kept bytes: Keep(1000) leaves 1000 bytes, and the
  // next write lands at offset 1000.
  if (ftruncate(fd, bytes) != 0 || lseek(fd, bytes, SEEK_SET) != bytes ||
      !(Stream = fdopen(fd, "w"))) {
    const int error = errno;
    close(fd);
    std::fprintf(stderr, "%s: cannot resume: %s: %s\n", Program.c_str(), Path.c_str(),
                 std::strerror(error));
    return false;
  }
  // With the kept hash, Written covers the kept bytes and everything appended after them.
  Hash = kept;
  Complete = true;
  return true;
}

void TResultFile::Write(std::string_view text) {
  if (!Complete) return;
  // A piece that fwrite did not fully take is never added to the hash.
  if (std::fwrite(text.data(), 1, text.size(), Stream) != text.size())
    return Fail(std::strerror(errno));
  Hash.Update(text);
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
  // A close failure is reported only while Complete still holds, so a file that has already failed
  // gets no second message.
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
