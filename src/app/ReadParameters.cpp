#include "app/ReadParameters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// One line of the parameter file: its key with the "=", and the field it sets (exactly one of
// the three pointers is set).
struct TLine {
  const char* key;
  float* real;
  int32_t* integer;
  int64_t* wide = nullptr;
};

// Matches the key as the literal part of an fscanf format does: character for character,
// pushing back the first character that differs.
bool MatchKey(FILE* stream, const char* key) {
  for (const char* expected = key; *expected != '\0'; ++expected) {
    const int c = std::getc(stream);
    if (c != static_cast<unsigned char>(*expected)) {
      std::ungetc(c, stream);
      return false;
    }
  }
  return true;
}

// Returns whether a number was converted; on false `value` is unchanged.
bool ScanFloat(FILE* stream, float& value) {
  return std::fscanf(stream, "%f", &value) == 1;
}

// Reads up to and including the next line feed, or to the end of the stream.
void SkipRestOfLine(FILE* stream) {
  int c;
  do {
    c = std::getc(stream);
  } while (c != '\n' && c != EOF);
}

// The bytes of the ninth line kept for a message: far more than the longest value that names a
// code ("9/10 normal" and a carriage return).
constexpr size_t kCodeLineKept = 48;

// The line after the eighth (ReadParameters).
TParameterRead ReadCodeLine(TParameters& params, FILE* stream) {
  constexpr const char* kKey = "code=";
  TParameterRead read;
  if (!MatchKey(stream, kKey)) {
    read.Outcome = std::ferror(stream) ? TParameterFile::Incomplete : TParameterFile::Complete;
    return read;
  }
  std::string value;
  bool cut = false;
  for (int c = std::getc(stream); c != '\n' && c != EOF; c = std::getc(stream)) {
    if (value.size() < kCodeLineKept) {
      value += static_cast<char>(c);
    } else {
      cut = true;
    }
  }
  if (std::ferror(stream)) return read;
  const TDvbS2Code* code = cut ? nullptr : ParseCodeValue(value);
  if (code == nullptr) {
    read.Outcome = TParameterFile::UnknownCode;
    read.CodeLine = kKey + value + (cut ? "..." : "");
    return read;
  }
  params.Code = static_cast<int32_t>(code - kDvbS2Codes);
  read.Outcome = TParameterFile::Complete;
  return read;
}

// The line as a C string literal shows it: quotes, and the bytes other than printable ASCII
// escaped.
std::string Quoted(const std::string& line) {
  std::string quoted = "\"";
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      quoted += c;
    } else if (c == '\r') {
      quoted += "\\r";
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      quoted += escaped;
    }
  }
  return quoted + "\"";
}

}  // namespace

TParameterRead ReadParameters(TParameters& params, const char* path) {
  // Non-blocking, so that a FIFO without a writer does not hold the run up; anything but a
  // regular file (a FIFO, /dev/zero, a directory) counts as no file at all.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return TParameterRead{};
  struct stat status {};
  FILE* stream = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? fdopen(fd, "r") : nullptr;
  if (stream == nullptr) {
    close(fd);
    return TParameterRead{};
  }
  TParameterRead read = ReadParameters(params, stream);
  std::fclose(stream);
  return read;
}

TParameterRead ReadParameters(TParameters& params, FILE* stream) {
  const TLine lines[] = {
      {"EbN0_low=", &params.EbN0_low, nullptr},       {"EbN0_high=", &params.EbN0_high, nullptr},
      {"EbN0_step=", &params.EbN0_step, nullptr},     {"volume=", nullptr, nullptr, &params.volume},
      {"maxBlockErr=", nullptr, &params.maxBlockErr}, {"kst=", nullptr, &params.kst},
      {"showStep=", nullptr, &params.showStep},       {"iter=", nullptr, &params.iter},
  };
  for (const TLine& line : lines) {
    if (MatchKey(stream, line.key)) {
      if (line.real != nullptr) {
        ScanFloat(stream, *line.real);
      } else if (line.wide != nullptr) {
        ScanDecimalInt64(stream, *line.wide);
      } else {
        ScanDecimalInt32(stream, *line.integer);
      }
    }
    SkipRestOfLine(stream);
    // A read error ends the file as surely as its end does.
    if (std::feof(stream) || std::ferror(stream)) {
      return TParameterRead{};
    }
  }
  return ReadCodeLine(params, stream);
}

const TDvbS2Code* ParseCodeValue(std::string_view value) {
  if (value.ends_with('\r')) value.remove_suffix(1);
  const size_t blank = value.find(' ');
  TFrame frame = TFrame::Normal;
  if (blank != std::string_view::npos) {
    const std::string_view word = value.substr(blank + 1);
    if (word == FrameName(TFrame::Short)) {
      frame = TFrame::Short;
    } else if (word != FrameName(TFrame::Normal)) {
      return nullptr;
    }
  }
  return FindDvbS2Code(frame, value.substr(0, blank));
}

std::string CodeList(std::string_view between) {
  std::string list;
  for (const TDvbS2Code& code : kDvbS2Codes) {
    const bool first = &code == kDvbS2Codes || code.Frame != (&code - 1)->Frame;
    if (first) {
      if (!list.empty()) list += between;
      list += std::string(FrameName(code.Frame)) + " ";
    }
    list += (first ? "" : ", ") + std::string(code.Rate);
  }
  return list;
}

bool ScanDecimalInt64(FILE* stream, int64_t& value) {
  int c;
  do {
    c = std::getc(stream);
  } while (c != EOF && std::isspace(c));
  const bool negative = c == '-';
  if (c == '-' || c == '+') {
    c = std::getc(stream);
  }
  // Any magnitude from 2^63 on saturates, so accumulation stops there and cannot overflow.
  constexpr uint64_t kMagnitudeCap = uint64_t{1} << 63;
  uint64_t magnitude = 0;
  bool anyDigit = false;
  while (c >= '0' && c <= '9') {
    const auto digit = static_cast<uint64_t>(c - '0');
    magnitude = magnitude > (kMagnitudeCap - digit) / 10 ? kMagnitudeCap : magnitude * 10 + digit;
    anyDigit = true;
    c = std::getc(stream);
  }
  std::ungetc(c, stream);
  if (!anyDigit) {
    return false;
  }
  if (magnitude == kMagnitudeCap) {
    value = negative ? INT64_MIN : INT64_MAX;
  } else {
    const auto signedMagnitude = static_cast<int64_t>(magnitude);
    value = negative ? -signedMagnitude : signedMagnitude;
  }
  return true;
}

bool ScanDecimalInt32(FILE* stream, int32_t& value) {
  int64_t wide = 0;
  if (!ScanDecimalInt64(stream, wide)) return false;
  value = static_cast<int32_t>(std::clamp(wide, int64_t{INT32_MIN}, int64_t{INT32_MAX}));
  return true;
}

int UnreadParametersStatus(const TParameterRead& read, bool resume, const char* program) {
  if (read.Outcome == TParameterFile::UnknownCode) {
    std::fprintf(stderr,
                 "%s: param.dat, line 9: %s names no code: write code=R, code=R normal or "
                 "code=R short with the rates %s\n",
                 program, Quoted(read.CodeLine).c_str(), CodeList().c_str());
    return 1;
  }
  if (!resume) return 0;
  std::fprintf(stderr,
               "%s: cannot resume: param.dat is missing, unreadable or shorter than eight lines\n",
               program);
  return 1;
}
