// Fuzz target for ReadParameters: every input is read twice from memory, by ReadParameters and by
// a reference made of the file's own fscanf formats and of the list of the values a code line
// may hold, and the two must agree on the result, on every field and code and on the characters
// consumed.
#include <stdio.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ReadParameters.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_read_parameters: %s\n", what);
  std::abort();
}

bool SkipRestOfLine(FILE* stream) {
  int c;
  do {
    c = std::getc(stream);
  } while (c != '\n' && c != EOF);
  return !std::feof(stream) && !std::ferror(stream);
}

// glibc's "%ld" saturates to the range of long (64 bits) on overflow: that is volume's saturation;
// clamping it to 32 bits gives the other integers'.
void StoreLong(long value, int32_t& field) {
  field = static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// The code a code line's value names, as "frame rate", or "" for none: every value written out.
std::string ReferenceCode(const std::string& value) {
  const char* const normal[] = {"1/4", "1/3", "2/5", "1/2", "3/5", "2/3",
                                "3/4", "4/5", "5/6", "8/9", "9/10"};
  const char* const shortRates[] = {"1/4", "1/3", "2/5", "1/2", "3/5",
                                    "2/3", "3/4", "4/5", "5/6", "8/9"};
  for (const std::string end : {"", "\r"}) {
    for (const std::string rate : normal)
      if (value == rate + end || value == rate + " normal" + end) return "normal " + rate;
    for (const std::string rate : shortRates)
      if (value == rate + " short" + end) return "short " + rate;
  }
  return "";
}

// The ninth line: "code=" and a value up to the line feed or the end, or anything else.
TParameterFile ReferenceCodeLine(std::string& code, FILE* s) {
  int matched = -1;
  std::fscanf(s, "code=%n", &matched);
  if (matched < 0) return std::ferror(s) ? TParameterFile::Incomplete : TParameterFile::Complete;
  std::string value;
  for (int c = std::getc(s); c != '\n' && c != EOF; c = std::getc(s)) value += static_cast<char>(c);
  if (std::ferror(s)) return TParameterFile::Incomplete;
  code = ReferenceCode(value);
  if (code.empty()) {
    code = "normal 1/2";
    return TParameterFile::UnknownCode;
  }
  return TParameterFile::Complete;
}

bool ReferenceRead(TParameters& p, FILE* s) {
  long value = 0;
  std::fscanf(s, "EbN0_low=%f", &p.EbN0_low);
  if (!SkipRestOfLine(s)) return false;
  std::fscanf(s, "EbN0_high=%f", &p.EbN0_high);
  if (!SkipRestOfLine(s)) return false;
  std::fscanf(s, "EbN0_step=%f", &p.EbN0_step);
  if (!SkipRestOfLine(s)) return false;
  if (std::fscanf(s, "volume=%ld", &value) == 1) p.volume = value;
  if (!SkipRestOfLine(s)) return false;
  if (std::fscanf(s, "maxBlockErr=%ld", &value) == 1) StoreLong(value, p.maxBlockErr);
  if (!SkipRestOfLine(s)) return false;
  if (std::fscanf(s, "kst=%ld", &value) == 1) StoreLong(value, p.kst);
  if (!SkipRestOfLine(s)) return false;
  if (std::fscanf(s, "showStep=%ld", &value) == 1) StoreLong(value, p.showStep);
  if (!SkipRestOfLine(s)) return false;
  if (std::fscanf(s, "iter=%ld", &value) == 1) StoreLong(value, p.iter);
  return SkipRestOfLine(s);
}

bool SameFields(const TParameters& a, const TParameters& b) {
  return std::bit_cast<uint32_t>(a.EbN0_low) == std::bit_cast<uint32_t>(b.EbN0_low) &&
         std::bit_cast<uint32_t>(a.EbN0_high) == std::bit_cast<uint32_t>(b.EbN0_high) &&
         std::bit_cast<uint32_t>(a.EbN0_step) == std::bit_cast<uint32_t>(b.EbN0_step) &&
         a.volume == b.volume && a.maxBlockErr == b.maxBlockErr && a.kst == b.kst &&
         a.showStep == b.showStep && a.iter == b.iter && a.Code == b.Code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Opened for reading only: the buffer is never written.
  void* buffer = const_cast<uint8_t*>(data);
  FILE* stream = fmemopen(buffer, size, "r");
  FILE* reference = fmemopen(buffer, size, "r");
  if (stream == nullptr || reference == nullptr) Fail("fmemopen failed");

  TParameters params;
  const TParameterFile outcome = ReadParameters(params, stream).Outcome;
  const long consumed = std::ftell(stream);
  TParameters expected;
  std::string expectedCode = "normal 1/2";
  TParameterFile expectedOutcome = TParameterFile::Incomplete;
  if (ReferenceRead(expected, reference))
    expectedOutcome = ReferenceCodeLine(expectedCode, reference);
  const long expectedConsumed = std::ftell(reference);
  std::fclose(stream);
  std::fclose(reference);

  if (outcome != expectedOutcome) Fail("result differs from fscanf reference");
  if (params.ChosenCode().Name() != expectedCode) Fail("code differs from reference");
  expected.Code = params.Code;
  if (!SameFields(params, expected)) Fail("fields differ from fscanf reference");
  if (consumed != expectedConsumed) Fail("position differs from fscanf reference");
  if (outcome != TParameterFile::Incomplete) {
    // All eight lines consumed.
    if (consumed <= 0 || static_cast<size_t>(consumed) > size) Fail("position out of range");
    if (std::count(data, data + consumed, '\n') < 8) Fail("fewer than eight lines consumed");
  }
  return 0;
}
