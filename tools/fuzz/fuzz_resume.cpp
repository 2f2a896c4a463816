// Fuzz target for CheckResume, which --resume runs on a resume record and its result file: any
// bytes must give a start or a one-line reason, never a crash or undefined behaviour. The input
// is the record's text, a NUL byte, then the result file's bytes. A start keeps a prefix of the
// file whose SHA-256 the record names, and checking that prefix alone gives the same start with
// nothing dropped; a record that parses is the program's own text for its values. Each input is
// checked against the seed corpus' parameters and against the parameters its record names, so
// that the checks after the parameters' are reached too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "run/CheckResume.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_resume: %s\n", what);
  std::abort();
}

// The parameters of the seed corpus: three points of progress after every block, each ending on
// its fourth block error (iter=3, kst=3).
TParameters SeedParams() {
  TParameters p;
  p.EbN0_low = 0.6f;
  p.EbN0_high = 1.0f;
  p.EbN0_step = 0.2f;
  p.volume = 200000;
  p.maxBlockErr = 4;
  p.kst = 3;
  p.showStep = 1;
  p.iter = 3;
  return p;
}

TResultBytes BytesOf(std::string_view file) {
  return {static_cast<int64_t>(file.size()), [file](int64_t offset, char* into, size_t size) {
            if (offset < 0 || static_cast<size_t>(offset) + size > file.size()) return false;
            file.copy(into, size, static_cast<size_t>(offset));
            return true;
          }};
}

// Checks the pair against `params`; fails on anything a check must never give.
void Check(std::string_view record, std::string_view file, const TParameters& params) {
  const TCodeShape code{64800, 32400, 0.5f, params.iter};
  const auto checked = CheckResume(record, params, code, BytesOf(file));
  if (const auto* reason = std::get_if<std::string>(&checked)) {
    if (reason->empty() || reason->find('\n') != std::string::npos)
      Fail("a refusal that is not one line");
    return;
  }
  const TResumeStart& start = std::get<TResumeStart>(checked);
  const int64_t length = start.Record.Length;
  if (length < 0 || static_cast<size_t>(length) > file.size()) Fail("keeps more than the file");
  if (start.Dropped != static_cast<int64_t>(file.size()) - length) Fail("drops a wrong count");
  if (start.Kept.Length() != static_cast<uint64_t>(length)) Fail("hashes other bytes");
  if (length == 0 || file[static_cast<size_t>(length) - 1] != '\n') Fail("keeps a cut line");
  if (start.Record.Point < 0 || start.Record.BlocksBefore < 0) Fail("a negative position");
  const TPointCounters& n = start.Record.Counts;
  if (n.Blocks < 0 || n.Bits < 0 || n.ChErr < 0 || n.LDPCErr < 0 || n.LDPCBLErr < 0)
    Fail("a negative count");
  const auto again = CheckResume(record, params, code, BytesOf(file.substr(0, length)));
  const auto* kept = std::get_if<TResumeStart>(&again);
  if (!kept || kept->Dropped != 0 ||
      FormatResumeRecord(kept->Record) != FormatResumeRecord(start.Record) ||
      kept->Finished != start.Finished)
    Fail("the kept part checks otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TParameters seedParams = SeedParams();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view record = input.substr(0, split);
  const std::string_view file =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  Check(record, file, seedParams);
  const auto parsed = ParseResumeRecord(record);
  if (const auto* own = std::get_if<TResumeRecord>(&parsed)) {
    if (FormatResumeRecord(*own) != record) Fail("a record read otherwise than it is written");
    Check(record, file, own->Params);
  }
  return 0;
}
