#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RunSupport.h"
#include "VariantTest.h"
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
