/*
 * Runs the simulator end to end in a fresh directory per test and compares its result file, with
 * clock values masked, against lines built from the header and report helpers. Each test writes a
 * param.dat through ParamFile, runs the program, and checks the exit status, standard error and
 * whether result.txt exists. Most tests also check that the console repeats the file and then
 * shows the exit prompt. The cases cover exact counts, per-block progress, non-positive limits,
 * empty or stalled sweeps, broken parameter files, memory exhaustion and the key wait.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "RunSupport.h"
#include "Sanitizers.h"

using namespace runtest;

namespace {

// The opening lines of every result file; Header adds the iteration line, a blank line and the
// masked start time.
const std::vector<std::string> kHeader = {
    "DVB-S2 Low-density Parity-Check Codes Simulator",
    "Channel parameters:",
    "  Channel with AWGN and BPSK",
    "LDPC parameters:",
    "  Code length 64800, data length 32400, code rate 0.50",
};

std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The word "iteration " keeps its trailing space and its singular form whatever the count, as the
// program prints it.
std::vector<std::string> Header(int iterations) {
  return Concat({kHeader,
                 {"  Sum-product decoding with " + std::to_string(iterations) + " iteration ", "",
                  "Start time: <masked>"}});
}

// A progress report puts "--" after the two-space indent, and a final report has the indent only;
// both are five lines ending in a blank.
std::vector<std::string> Report(bool progress, const std::string& counts,
                                const std::string& rates) {
  const std::string mark = progress ? "  --" : "  ";
  return {mark + counts, mark + rates, mark + "Modeling time: <masked>",
          mark + "Decoding speed: <masked>", ""};
}

// The console shows the same lines, apart from one letter of the banner, then the prompt.
void ExpectConsoleMirrorsFile(const TRun& run) {
  std::string console = run.Stdout;
  const std::string prompt = "strike any key to exit";
  // Guards the substr below against a console shorter than the prompt.
  ASSERT_GE(console.size(), prompt.size());
  EXPECT_EQ(console.substr(console.size() - prompt.size()), prompt);
  console.resize(console.size() - prompt.size());
  auto file = MaskedLines(run.Result);
  // The file's banner spells "Low-density" and the console's "Low-Density"; only that letter
  // differs.
  file[0] = "DVB-S2 Low-Density Parity-Check Codes Simulator";
  EXPECT_EQ(MaskedLines(console), file);
}

// A volume of 64800 is two blocks of 32400 data bits. ChBER counts over code bits (18331 / (2 ×
// 64800) = 1.41e-01), LDPCBER over data bits (5682 / 64800 = 8.77e-02), and both blocks failed, so
// LDPCFER is 2/2.
TEST(EndToEnd, OnePointTwoBlocksExactCounts) {
  TRunDirectory dir;
  const auto param = ParamFile("0.6", "0.6", "0.1", 64800, 20, 0, 250, 10);
  const TRun run = dir.Run(param.c_str());
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Stderr, "");
  ASSERT_TRUE(run.HasResult);
  EXPECT_EQ(
      MaskedLines(run.Result),
      Concat({Header(10),
              {"EbN0=0.60 (EsN0=-2.41)"},
              Report(false, "Blocks = 2 Bits = 64800 ChErr = 18331, LDPCErr = 5682, LDPCBLErr = 2",
                     "ChBER = 1.41e-01 LDPCBER = 8.77e-02 LDPCFER = 1.00e+00")}));
  ExpectConsoleMirrorsFile(run);
}

// maxBlockErr = 1 ends each point after its first failed block; showStep = 1 reports every block
// and then the final form with the same counts; the accumulated step stops short of 0.7.
TEST(EndToEnd, EveryBlockReportedAndPointsEndOnFirstBlockError) {
  TRunDirectory dir;
  // A volume of 200000 would allow six blocks, but a maxBlockErr of 1 ends each point at its first
  // block. The rates check as 9515 / 64800 = 1.47e-01.
  const auto param = ParamFile("0.5", "0.7", "0.1", 200000, 1, 3, 1, 5);
  const TRun run = dir.Run(param.c_str());
  const std::string p1c = "Blocks = 1 Bits = 32400 ChErr = 9515, LDPCErr = 3506, LDPCBLErr = 1";
  const std::string p1r = "ChBER = 1.47e-01 LDPCBER = 1.08e-01 LDPCFER = 1.00e+00";
  const std::string p2c = "Blocks = 1 Bits = 32400 ChErr = 9317, LDPCErr = 3189, LDPCBLErr = 1";
  const std::string p2r = "ChBER = 1.44e-01 LDPCBER = 9.84e-02 LDPCFER = 1.00e+00";
  EXPECT_EQ(MaskedLines(run.Result), Concat({Header(5),
                                             {"EbN0=0.50 (EsN0=-2.51)"},
                                             Report(true, p1c, p1r),
                                             Report(false, p1c, p1r),
                                             {"EbN0=0.60 (EsN0=-2.41)"},
                                             Report(true, p2c, p2r),
                                             Report(false, p2c, p2r)}));
  ExpectConsoleMirrorsFile(run);
}

TEST(EndToEnd, NoBlocksWhenMaxBlockErrOrVolumeIsNotPositive) {
  // A maxBlockErr of 0 and a volume of -5 both run no block, so every rate is 0/0 and prints as
  // nan.
  for (const auto& param : {ParamFile("0.6", "0.6", "0.1", 64800, 0, 0, 250, 10),
                            ParamFile("0.6", "0.6", "0.1", -5, 20, 0, 250, 10)}) {
    TRunDirectory dir;
    const TRun run = dir.Run(param.c_str());
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(MaskedLines(run.Result),
              Concat({Header(10),
                      {"EbN0=0.60 (EsN0=-2.41)"},
                      Report(false, "Blocks = 0 Bits = 0 ChErr = 0, LDPCErr = 0, LDPCBLErr = 0",
                             "ChBER = nan LDPCBER = nan LDPCFER = nan")}));
  }
}

TEST(EndToEnd, LowAboveHighRunsNoPoint) {
  TRunDirectory dir;
  // With low above high the sweep has no point, so the file holds only the header.
  const auto param = ParamFile("2", "1", "0.1", 64800, 20, 0, 250, 50);
  const TRun run = dir.Run(param.c_str());
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(MaskedLines(run.Result), Header(50));
}

// A step that does not move Eb/N0 forward ends the sweep after the point instead of repeating
// it for ever; showStep = 0 writes no progress report.
TEST(EndToEnd, StalledStepEndsSweepAndZeroShowStepWritesNoProgress) {
  // A step of 1e-8 is below float resolution at 1.0, so adding it leaves Eb/N0 unchanged, like 0
  // or a negative step.
  for (const char* step : {"0", "-0.5", "0.00000001"}) {
    TRunDirectory dir;
    const auto param = ParamFile("1.0", "3.0", step, 32400, 20, 0, 0, 2);
    const TRun run = dir.Run(param.c_str());
    EXPECT_EQ(run.Status, 0) << step;
    const auto lines = MaskedLines(run.Result);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("EbN0=", 0) == 0; }),
              1)
        << step;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("  --", 0) == 0; }),
              0)
        << step;
    // The header, one point line and the five lines of the final report only.
    EXPECT_EQ(lines.size(), Header(2).size() + 1 + 5) << step;
  }
}

TEST(EndToEnd, BrokenParameterFileEndsSilently) {
  const std::string full = ParamFile("1.0", "3.5", "0.1", 500000, 20, 0, 250, 50);
  struct Case {
    const char* name;
    const char* param;  // null: no param.dat at all
  };
  const std::string noFinalLineFeed = full.substr(0, full.size() - 1);
  // Cuts the file just before its "kst=" line, so the later parameters are missing.
  const std::string shortFile = full.substr(0, full.find("kst="));
  const Case cases[] = {{"missing", nullptr},
                        {"empty", ""},
                        {"no final line feed", noFinalLineFeed.c_str()},
                        {"short", shortFile.c_str()}};
  for (const auto& c : cases) {
    TRunDirectory dir;
    // A null param leaves the directory without a param.dat.
    const TRun run = dir.Run(c.param);
    EXPECT_EQ(run.Status, 0) << c.name;
    EXPECT_EQ(run.Stdout, "") << c.name;
    EXPECT_EQ(run.Stderr, "") << c.name;
    EXPECT_FALSE(run.HasResult) << c.name;
  }
}

#ifndef LDPCSIM_UNDER_SANITIZER
TEST(EndToEnd, ExhaustedMemoryAtStartUpIsReported) {
  TRunDirectory dir;
  const auto param = ParamFile("0.6", "0.6", "0.1", 64800, 20, 0, 250, 10);
  // `ulimit -v 20000` caps the address space at 20000 KiB, too little for start-up, so the run
  // must report running out of memory rather than crash.
  const TRun run = dir.Run(param.c_str(), "ulimit -v 20000 && ");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr, "ldpcsim: out of memory\n");
}
#endif

TEST(EndToEnd, KeyWaitReadsOneByteAndReturnsAtEndOfInput) {
  TRunDirectory dir;
  const auto param = ParamFile("2", "1", "0.1", 64800, 20, 0, 250, 50);
  // Covers empty input, a closed standard input and a file with bytes to spare; each must reach
  // the prompt and exit with status 0.
  for (const std::string input : {"< /dev/null", "<&-", "< input.txt"}) {
    WriteFile(dir.Dir() / "input.txt", "xy\n");
    const TRun run = dir.Run(param.c_str(), "", input);
    EXPECT_EQ(run.Status, 0) << input;
    EXPECT_TRUE(run.Stdout.ends_with("strike any key to exit")) << input;
  }
}

}  // namespace
