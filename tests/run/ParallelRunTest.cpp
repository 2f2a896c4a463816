#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RunSupport.h"
#include "VariantTest.h"
#include "code/DvbS2Codes.h"
#include "phi/TPhiKernel.h"
#include "random/TDeviateIndex.h"
#include "run/TSimulationRun.h"

using namespace runtest;

namespace {

// The result file of an in-process run, with the clock values masked: the plain path for 0
// workers, else the fast one.
std::vector<std::string> RunInProcess(const TParameters& params, int32_t workers,
                                      const TPhiKernel* kernel = nullptr,
                                      int64_t noiseWindowChunks = TDeviateIndex::kKeptChunks) {
  TRunDirectory dir;
  const std::string path = (dir.Dir() / "result.txt").string();
  FILE* console = std::tmpfile();
  TRunOptions options;
  options.Engine.Plain = workers == 0;
  options.Engine.Workers = workers;
  options.Engine.Kernel = kernel;
  options.Engine.NoiseWindowChunks = noiseWindowChunks;
  options.Console = console;
  options.ResultPath = path.c_str();
  EXPECT_EQ(RunSimulation(params, options).ExitStatus, 0);
  std::fclose(console);
  return MaskedLines(ReadFile(path));
}

TParameters Params(float low, float high, float step, int64_t volume, int32_t maxBlockErr,
                   int32_t showStep, int32_t iter) {
  TParameters p;
  p.EbN0_low = low;
  p.EbN0_high = high;
  p.EbN0_step = step;
  p.volume = volume;
  p.maxBlockErr = maxBlockErr;
  p.kst = 7;
  p.showStep = showStep;
  p.iter = iter;
  return p;
}

struct Case {
  const char* name;
  TParameters params;
  int64_t noiseWindowChunks = TDeviateIndex::kKeptChunks;
};

class ParallelRun : public ::testing::TestWithParam<Case> {};

// The workers' results are committed in block order: the counts, the progress reports and the
// information bits of every later point equal those of the sequential run with the plain
// decoder, whatever the number of workers.
TEST_P(ParallelRun, SameResultFileAsSequentialRun) {
  const auto& params = GetParam().params;
  const auto sequential = RunInProcess(params, 0);
  ASSERT_GT(sequential.size(), 8u);
  for (int32_t workers : {1, 2, 3})
    EXPECT_EQ(RunInProcess(params, workers, nullptr, GetParam().noiseWindowChunks), sequential)
        << workers << " workers";
}

const Case kCases[] = {
    // Every block fails: each point stops on maxBlockErr with blocks still being decoded, and
    // the next point must draw the information bits the sequential run draws.
    {"StopMidBatchThenNextPoint", Params(0.4f, 0.6f, 0.2f, 10 * 32400, 2, 1, 3)},
    // The first point ends on its second failed block while later blocks are in flight; the
    // second decodes every block and ends on volume; progress every other block.
    {"ErrorStopThenVolumeStop", Params(1.0f, 1.25f, 0.2f, 6 * 32400, 2, 2, 25)},
    // A window of two chunk counts (a block's noise spans about five): the coordinator drops
    // counts within each point and counts the stream again from its start at the next, while
    // counts asked for in the point before still arrive.
    {"NoiseWindowMovesOnAndStartsAgain", Params(1.0f, 1.2f, 0.2f, 7 * 32400, 20, 3, 2), 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParallelRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A code of the run: its frame and rate, N and K, the rate K/N and the Es/N0 of Eb/N0 = 1 dB as
// the reports print them.
struct TCodeCase {
  const char* Name;
  TFrame Frame;
  const char* Rate;
  int32_t CodeLength;
  int32_t DataLength;
  const char* CodeRate;
  const char* EsN0;
};

void PrintTo(const TCodeCase& c, std::ostream* os) {
  *os << c.Name;
}

class ParallelRunCodes : public ::testing::TestWithParam<TCodeCase> {};

// Every code runs with its own N, K and rate (the header, the Es/N0 of the point, the bits of a
// block), and two workers give the counts of the plain sequential run: one point of three blocks,
// each reported, two iterations.
TEST_P(ParallelRunCodes, SameResultFileAsSequentialRun) {
  const TCodeCase& c = GetParam();
  const TDvbS2Code* code = FindDvbS2Code(c.Frame, c.Rate);
  ASSERT_NE(code, nullptr);
  TParameters params = Params(1.0f, 1.0f, 0.1f, 3 * int64_t{c.DataLength}, 20, 1, 2);
  params.Code = static_cast<int32_t>(code - kDvbS2Codes);
  const auto sequential = RunInProcess(params, 0);
  ASSERT_GT(sequential.size(), 9u);
  EXPECT_EQ(sequential[4], "  Code length " + std::to_string(c.CodeLength) + ", data length " +
                               std::to_string(c.DataLength) + ", code rate " + c.CodeRate);
  EXPECT_EQ(sequential[8], std::string("EbN0=1.00 (EsN0=") + c.EsN0 + ")");
  EXPECT_TRUE(sequential[9].starts_with("  --Blocks = 1 Bits = " + std::to_string(c.DataLength) +
                                        " ChErr = "))
      << sequential[9];
  EXPECT_EQ(RunInProcess(params, 2), sequential);
}

const TCodeCase kCodeCases[] = {
    {"Normal1_4", TFrame::Normal, "1/4", 64800, 16200, "0.25", "-5.02"},
    {"Normal1_3", TFrame::Normal, "1/3", 64800, 21600, "0.33", "-3.77"},
    {"Normal2_5", TFrame::Normal, "2/5", 64800, 25920, "0.40", "-2.98"},
    {"Normal1_2", TFrame::Normal, "1/2", 64800, 32400, "0.50", "-2.01"},
    {"Normal3_5", TFrame::Normal, "3/5", 64800, 38880, "0.60", "-1.22"},
    {"Normal2_3", TFrame::Normal, "2/3", 64800, 43200, "0.67", "-0.76"},
    {"Normal3_4", TFrame::Normal, "3/4", 64800, 48600, "0.75", "-0.25"},
    {"Normal4_5", TFrame::Normal, "4/5", 64800, 51840, "0.80", "0.03"},
    {"Normal5_6", TFrame::Normal, "5/6", 64800, 54000, "0.83", "0.21"},
    {"Normal8_9", TFrame::Normal, "8/9", 64800, 57600, "0.89", "0.49"},
    {"Normal9_10", TFrame::Normal, "9/10", 64800, 58320, "0.90", "0.54"},
    {"Short1_4", TFrame::Short, "1/4", 16200, 3240, "0.20", "-5.99"},
    {"Short1_3", TFrame::Short, "1/3", 16200, 5400, "0.33", "-3.77"},
    {"Short2_5", TFrame::Short, "2/5", 16200, 6480, "0.40", "-2.98"},
    {"Short1_2", TFrame::Short, "1/2", 16200, 7200, "0.44", "-2.52"},
    {"Short3_5", TFrame::Short, "3/5", 16200, 9720, "0.60", "-1.22"},
    {"Short2_3", TFrame::Short, "2/3", 16200, 10800, "0.67", "-0.76"},
    {"Short3_4", TFrame::Short, "3/4", 16200, 11880, "0.73", "-0.35"},
    {"Short4_5", TFrame::Short, "4/5", 16200, 12600, "0.78", "-0.09"},
    {"Short5_6", TFrame::Short, "5/6", 16200, 13320, "0.82", "0.15"},
    {"Short8_9", TFrame::Short, "8/9", 16200, 14400, "0.89", "0.49"},
};

INSTANTIATE_TEST_SUITE_P(Codes, ParallelRunCodes, ::testing::ValuesIn(kCodeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The sequential run with the plain decoder is run once for the suite and compared with two
// workers on every kernel.
class ParallelRunKernels : public requiredvariants::TVariantTest<TPhiKernel> {
 protected:
  static TParameters KernelParams() { return Params(0.8f, 0.8f, 0.1f, 4 * 32400, 20, 1, 10); }
  static const std::vector<std::string>& Sequential() {
    static const std::vector<std::string> lines = RunInProcess(KernelParams(), 0);
    return lines;
  }
};

TEST_P(ParallelRunKernels, SameCountsAsSequentialRun) {
  EXPECT_EQ(RunInProcess(KernelParams(), 2, &Variant()), Sequential());
}

INSTANTIATE_TEST_SUITE_P(Kernels, ParallelRunKernels, requiredvariants::VariantNames<TPhiKernel>(),
                         requiredvariants::VariantName);

}  // namespace
