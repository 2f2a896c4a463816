/*
 * Replaces a file whole and reads a bounded regular file, both through POSIX descriptors, with
 * failures reported as strerror text. WriteFileAtomically writes and syncs a ".tmp" sibling,
 * renames it over the target, then syncs the containing directory. ReadSmallFile refuses anything
 * but a regular file and stops once the contents pass maxBytes. Both retry interrupted reads and
 * writes.
 */
#include "report/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// Writes every byte; false with errno set on failure.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    // write may take fewer bytes than asked; the loop writes the rest on the next pass.
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A path without a slash lives in ".", and "/name" lives in "/".
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string WriteFileAtomically(const std::string& path, std::string_view text) {
  const std::string temporary = path + ".tmp";
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Reason(errno);
  if (!WriteAll(fd, text) || fsync(fd) != 0) {
    // errno is saved before close and unlink can change it.
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    return Reason(error);
  }
  // rename swaps the new text in under `path` in one step, so readers see the old file or the new
  // one.
  if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return Reason(error);
  }
  // Syncing the directory makes the renamed entry itself durable.
  const int directory = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return Reason(errno);
  const bool synced = fsync(directory) == 0;
  const int error = errno;
  close(directory);
  return synced ? std::string() : Reason(error);
}

std::variant<std::string, std::string> ReadSmallFile(const std::string& path, size_t maxBytes) {
  using TOutcome = std::variant<std::string, std::string>;
  // Both alternatives are std::string, so the index tells them apart: 0 holds contents, 1 holds a
  // reason.
  const auto failure = [](std::string reason) { return TOutcome(std::in_place_index<1>, reason); };
  // O_NONBLOCK keeps the open from waiting on a FIFO, which fstat then refuses.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure(Reason(errno));
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return failure("not a regular file");
  }
  std::string contents;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      return failure(Reason(error));
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<size_t>(got));
    // Checked after each read, so a file of exactly maxBytes is accepted and a longer one fails
    // once any read crosses the limit.
    if (contents.size() > maxBytes) {
      close(fd);
      return failure("longer than " + std::to_string(maxBytes) + " bytes");
    }
  }
  close(fd);
  return TOutcome(std::in_place_index<0>, std::move(contents));
}
