/*
 * Tests how the lists of required variants are read and judged, and what the CI script that writes
 * them prints. SplitNames turns a comma list into names. Judge takes a registry, the variable's
 * name, the required names and one variant's name, and gives a verdict, a message and, on Run, the
 * variant. RequiredFor runs the script with a made-up cpuinfo file and captures its stdout and
 * stderr separately. The last test compares the script's exports with lists built from the
 * registries' own names, so a variant added to a registry must also appear in the script's output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RequiredVariants.h"

namespace {

using requiredvariants::Judge;
using requiredvariants::TVerdict;

TEST(RequiredVariants, SplitsAtCommasAndDropsEmptyItems) {
  using requiredvariants::SplitNames;
  using TNames = std::vector<std::string>;
  EXPECT_EQ(SplitNames(""), TNames{});
  EXPECT_EQ(SplitNames("avx2"), TNames{"avx2"});
  EXPECT_EQ(SplitNames("scalar,avx512_exact,avx2"), (TNames{"scalar", "avx512_exact", "avx2"}));
  // Leading, trailing and doubled commas give empty items, which are dropped rather than kept as
  // empty names.
  EXPECT_EQ(SplitNames(",avx2,,scalar,"), (TNames{"avx2", "scalar"}));
  // Spaces are not trimmed: the space stays as part of the second name.
  EXPECT_EQ(SplitNames("avx2, scalar"), (TNames{"avx2", " scalar"}));
}

struct TWidget {};
const TWidget kFast{}, kReference{};
// Its test always reports the instructions as missing, so a variant built on it never runs on any
// processor, and its name appears in the lack messages.
constexpr TInstructionSet kLacked{"FAKE-LACKED", [] { return false; }};

// What a variant's test does for each requirement: a variant that runs is tested whether required
// or not; one that cannot run fails where required and is skipped otherwise; an unknown name in
// the requirement fails every test.
TEST(RequiredVariants, TestRunsFailsOrSkips) {
  using TRegistry = TVariantRegistry<TWidget>;
  // "fast" depends on kLacked, so it never runs; "reference" comes last with no instruction set or
  // check, as the registry demands of the variant it falls back on.
  const TRegistry registry(
      "widget", {{"fast", TRegistry::TBuild(kFast, &kLacked)}, {"reference", kReference}});
  struct TCase {
    std::vector<std::string> Required;
    const char* Name;
    TVerdict Verdict;
    std::string Message;
  };
  // Each row gives the requirement list, the variant whose test is judged, the verdict and the
  // message. Requiring "fast" turns its Skip into Fail, and the unknown "slow" fails even the
  // runnable "reference".
  const TCase cases[] = {
      {{}, "reference", TVerdict::Run, ""},
      {{"reference"}, "reference", TVerdict::Run, ""},
      {{"fast"}, "reference", TVerdict::Run, ""},
      {{}, "fast", TVerdict::Skip, "fast: processor lacks FAKE-LACKED"},
      {{"reference"}, "fast", TVerdict::Skip, "fast: processor lacks FAKE-LACKED"},
      {{"reference", "fast"},
       "fast",
       TVerdict::Fail,
       "fast is required by REQUIRE_WIDGETS: processor lacks FAKE-LACKED"},
      {{"reference", "slow"},
       "reference",
       TVerdict::Fail,
       "REQUIRE_WIDGETS names slow: unknown widget (the widgets are fast reference)"},
  };
  for (const TCase& c : cases) {
    const auto judgement = Judge(registry, "REQUIRE_WIDGETS", c.Required, c.Name);
    const std::string what = std::string(c.Name) + " with " + std::to_string(c.Required.size()) +
                             " required: " + judgement.Message;
    EXPECT_EQ(judgement.Verdict, c.Verdict) << what;
    EXPECT_EQ(judgement.Message, c.Message) << what;
    // Only a Run verdict hands back a variant, and only "reference" can run here, so each Run
    // expects &kReference and each Skip or Fail a null pointer.
    EXPECT_EQ(judgement.Variant, c.Verdict == TVerdict::Run ? &kReference : nullptr) << what;
  }
}

// What tools/ci/required-variants.sh prints for a processor with the flags of `cpuinfo`.
struct TRequired {
  std::string Exports;      // stdout
  std::string NotRequired;  // stderr
};
// Writes cpuinfo to a temporary file and runs the script through bash with --cpuinfo and the extra
// options. It reads stdout from the pipe and stderr from a second file, then removes both files.
TRequired RequiredFor(const std::string& cpuinfo, const std::string& options) {
  // Named by process: ctest runs the tests of this file side by side.
  const std::string stem = testing::TempDir() + "required_variants_" + std::to_string(getpid());
  const std::string cpuinfoFile = stem + "_cpuinfo";
  const std::string errorFile = stem + "_stderr";
  std::ofstream(cpuinfoFile) << cpuinfo;
  const std::string command = "bash " LDPCSIM_SOURCE_DIR
                              "/tools/ci/required-variants.sh --cpuinfo " +
                              cpuinfoFile + " " + options + " 2>" + errorFile;
  TRequired required;
  FILE* pipe = popen(command.c_str(), "r");
  // If popen fails, both strings come back empty, so the caller's Exports comparison fails instead
  // of the test stopping.
  if (!pipe) return required;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) required.Exports += buffer;
  // pclose gives the shell's exit status, so a nonzero exit from the script is reported together
  // with the command, while its output is still compared.
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::ifstream errors(errorFile);
  // Read only after pclose has waited for the script, so the file holds all of its stderr.
  required.NotRequired.assign(std::istreambuf_iterator<char>(errors), {});
  std::remove(cpuinfoFile.c_str());
  std::remove(errorFile.c_str());
  return required;
}

// These are the two lines the script prints on stdout, with the kernels first.
std::string Exports(const std::string& kernels, const std::string& gauss) {
  return "export LDPCSIM_REQUIRE_KERNELS=" + kernels + "\nexport LDPCSIM_REQUIRE_GAUSS=" + gauss +
         "\n";
}

// Every variant whose instructions the processor has is required (the SLEEF kernels only where
// the build has SLEEF); the others are named with the flags the processor lacks.
TEST(RequiredVariantsScript, RequiresWhatTheProcessorRuns) {
  const std::string kAllKernels = "avx512_exact,avx512_sleef,avx2_exact,avx2_sleef,scalar";
  // Both AVX-512 kernels need avx512f and avx512dq. Most cases share these two lines, which come
  // before the lines for the AVX2 kernels and the Gauss variants.
  const std::string kNoAvx512 =
      "not applicable: avx512_exact (processor lacks avx512f avx512dq)\n"
      "not applicable: avx512_sleef (processor lacks avx512f avx512dq)\n";
  struct TCase {
    const char* What;
    std::string Cpuinfo;
    const char* Options;
    std::string Exports;
    std::string NotRequired;
  };
  // In "the first of two processors", only the first flags block counts: the second has AVX-512,
  // yet the result matches an AVX2 processor. "--no-sleef" drops only the SLEEF kernels, while the
  // Gauss list keeps avx512.
  const TCase cases[] = {
      {"no AVX2", "processor\t: 0\nflags\t\t: fpu sse sse2 avx\n", "", Exports("scalar", "plain"),
       kNoAvx512 + "not applicable: avx2_exact (processor lacks avx2 fma)\n"
                   "not applicable: avx2_sleef (processor lacks avx2 fma)\n"
                   "not applicable: avx512 (processor lacks avx512f avx512dq)\n"
                   "not applicable: avx2 (processor lacks avx2 fma)\n"},
      {"AVX2 without FMA", "flags\t\t: sse2 avx avx2\n", "", Exports("scalar", "plain"),
       kNoAvx512 + "not applicable: avx2_exact (processor lacks fma)\n"
                   "not applicable: avx2_sleef (processor lacks fma)\n"
                   "not applicable: avx512 (processor lacks avx512f avx512dq)\n"
                   "not applicable: avx2 (processor lacks fma)\n"},
      {"AVX2 only", "flags\t\t: sse2 fma avx avx2 bmi2\n", "",
       Exports("avx2_exact,avx2_sleef,scalar", "avx2,plain"),
       kNoAvx512 + "not applicable: avx512 (processor lacks avx512f avx512dq)\n"},
      {"AVX-512 flags other than F", "flags\t\t: fma avx2 avx512dq avx512fp16 avx512vl\n", "",
       Exports("avx2_exact,avx2_sleef,scalar", "avx2,plain"),
       "not applicable: avx512_exact (processor lacks avx512f)\n"
       "not applicable: avx512_sleef (processor lacks avx512f)\n"
       "not applicable: avx512 (processor lacks avx512f)\n"},
      {"AVX-512", "flags\t\t: fma avx2 avx512f avx512dq avx512cd avx512bw avx512vl\n", "",
       Exports(kAllKernels, "avx512,avx2,plain"), ""},
      {"AVX-512, no SLEEF", "flags\t\t: fma avx2 avx512f avx512dq\n", "--no-sleef",
       Exports("avx512_exact,avx2_exact,scalar", "avx512,avx2,plain"),
       "not applicable: avx512_sleef (built without SLEEF)\n"
       "not applicable: avx2_sleef (built without SLEEF)\n"},
      {"the first of two processors", "flags : fma avx2\n\nflags : fma avx2 avx512f avx512dq\n", "",
       Exports("avx2_exact,avx2_sleef,scalar", "avx2,plain"),
       kNoAvx512 + "not applicable: avx512 (processor lacks avx512f avx512dq)\n"},
  };
  for (const TCase& c : cases) {
    const TRequired required = RequiredFor(c.Cpuinfo, c.Options);
    EXPECT_EQ(required.Exports, c.Exports) << c.What;
    EXPECT_EQ(required.NotRequired, c.NotRequired) << c.What;
  }
}

// On a processor with every flag, the script requires every variant of both registries, in the
// registries' order.
TEST(RequiredVariantsScript, ListsEveryRegisteredVariant) {
  const auto joined = [](const std::vector<const char*>& names) {
    std::string list;
    for (const char* name : names) {
      if (!list.empty()) list += ',';
      list += name;
    }
    return list;
  };
  // Every flag that any variant needs is given, so the script's lists must equal the registries'
  // names, in the registries' order.
  EXPECT_EQ(
      RequiredFor("flags\t\t: fma avx2 avx512f avx512dq\n", "").Exports,
      Exports(joined(TPhiKernel::Kernels().Names()), joined(GaussDeviatesVariants().Names())));
}

}  // namespace
