// Decoding throughput of the block loop: the plain sequential path (one thread, the plain
// reference decoder, C library Phi) against the fast path (worker threads, fast decoder), on fixed
// cases with fixed seeds. Prints information kbit/s of each path and their ratio, and exits
// with status 1 if any counter differs between the paths.
//
// Usage: ldpcsim_throughput [--repeat R] [--blocks B] [--iter I] [--workers W] [--ebn0 A,B,...]
//        [--kernels scalar,avx2_sleef,avx2_exact,avx512_sleef,avx512_exact] [--no-plain]
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CommaList.h"
#include "channel/CChannelAWGN_BPSK.h"
#include "code/TLDPCBlockDecoder.h"
#include "engine/TBlockLoop.h"
#include "phi/TPhiKernel.h"

namespace {

// The counters of one case together with the wall time spent in its RunPoint call alone, not in
// building the loop or the channel.
struct TMeasure {
  TPointCounters Counters;
  double Seconds = 0;
};

TMeasure RunCase(TLDPCBlockDecoder& code, float ebN0, int32_t blocks,
                 const TEngineOptions& options) {
  const int32_t kst = 0;
  // Every call builds a fresh loop and channel with seed kst 0, so repeated runs and different
  // paths decode the same noise and their counters can be compared exactly.
  TBlockLoop loop(TPointRules{blocks * code.GetDataLength(), blocks + 1}, kst, code, options);
  CChannelAWGN_BPSK channel;
  channel.SetSeed(kst);
  // Eb/N0 becomes Es/N0 with a fixed factor of one half: 10·log10(0.5) ≈ −3.01 dB, so 0.8 dB gives
  // about −2.21 dB.
  channel.SetEsN0(static_cast<float>(ebN0 + 10.0 * std::log10(0.5)));
  loop.SetChannel(&channel);
  const auto start = std::chrono::steady_clock::now();
  TMeasure m;
  // The progress callback does nothing, so only the decoding is timed.
  m.Counters = loop.RunPoint([](const TPointCounters&) {});
  m.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return m;
}

// Only the six counters are compared; a difference in timing never counts as a difference.
bool Same(const TPointCounters& a, const TPointCounters& b) {
  return a.Blocks == b.Blocks && a.Bits == b.Bits && a.ChBits == b.ChBits && a.ChErr == b.ChErr &&
         a.LDPCErr == b.LDPCErr && a.LDPCBLErr == b.LDPCBLErr;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // An even count averages the two middle values: 3, 1, 4, 2 sorts to 1, 2, 3, 4 and gives 2.5.
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  int32_t repeat = 3;
  int32_t blocks = 8;
  int32_t iterations = 50;
  int32_t workers = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  bool plain = true;
  std::vector<float> points = {0.8f, 1.5f};
  // The best kernel, preceded by scalar when the best is another one, so by default the scalar
  // fast path is measured as well.
  std::vector<std::string> kernels = {TPhiKernel::Best().Name};
  if (std::string(TPhiKernel::Best().Name) != "scalar") kernels.insert(kernels.begin(), "scalar");
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last reads an empty value, which atoi turns into 0; each option that takes a
    // value skips past it with ++i.
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--repeat")
      repeat = std::atoi(value), ++i;
    else if (arg == "--blocks")
      blocks = std::atoi(value), ++i;
    else if (arg == "--iter")
      iterations = std::atoi(value), ++i;
    else if (arg == "--workers")
      workers = std::atoi(value), ++i;
    else if (arg == "--no-plain")
      plain = false;
    else if (arg == "--kernels")
      kernels = CommaList(value), ++i;
    else if (arg == "--ebn0") {
      points.clear();
      for (const auto& p : CommaList(value)) points.push_back(std::strtof(p.c_str(), nullptr));
      ++i;
    } else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }

  // One decoder serves every run of every path, with its iteration count set once.
  TLDPCBlockDecoder code;
  code.SetIterations(iterations);
  std::printf("%d blocks per case, %d iterations, %d workers, median of %d runs\n", blocks,
              iterations, workers, repeat);
  bool identical = true;
  for (float ebN0 : points) {
    TPointCounters reference{};
    bool haveReference = false;
    double plainKbps = 0;
    // Times one path repeat times at the current Eb/N0. The first run measured at this Eb/N0,
    // whatever its path, becomes the reference that every later run is checked against. kbit/s is
    // information bits over RunPoint seconds.
    auto measure = [&](const char* label, const TEngineOptions& options) {
      std::vector<double> kbps;
      for (int32_t r = 0; r < repeat; ++r) {
        const TMeasure m = RunCase(code, ebN0, blocks, options);
        kbps.push_back(m.Counters.Bits / m.Seconds / 1000.0);
        if (!haveReference) {
          reference = m.Counters;
          haveReference = true;
        } else if (!Same(reference, m.Counters)) {
          identical = false;
          std::printf("  COUNTS DIFFER: %s\n", label);
        }
      }
      const double median = Median(kbps);
      std::printf("  %-28s %9.2f kbit/s", label, median);
      // plainKbps is still 0 while the plain path itself is being measured, and when --no-plain
      // was given, so no ratio is printed in those cases.
      if (plainKbps > 0) std::printf("   x%.2f", median / plainKbps);
      std::printf("\n");
      return median;
    };
    std::printf("Eb/N0 %.2f dB\n", ebN0);
    if (plain) {
      TEngineOptions sequential;
      sequential.Plain = true;
      plainKbps = measure("plain, sequential", sequential);
    }
    for (const auto& name : kernels) {
      const TPhiKernelLookup lookup = TPhiKernel::Lookup(name);
      // An unavailable kernel is reported and skipped without affecting the exit status.
      if (!lookup.Variant) {
        std::printf("  kernel %s: %s\n", name.c_str(), lookup.Unavailable.c_str());
        continue;
      }
      const TPhiKernel* kernel = lookup.Variant;
      TEngineOptions fast;
      fast.Workers = workers;
      fast.Kernel = kernel;
      const std::string label = "fast, " + name + ", " + std::to_string(workers) + " workers";
      measure(label.c_str(), fast);
    }
    // Prints the reference counts; if no path was measured, they remain zero.
    std::printf("  counts: Blocks %" PRId64 " ChErr %" PRId64 " LDPCErr %" PRId64
                " LDPCBLErr %" PRId64 "\n",
                reference.Blocks, reference.ChErr, reference.LDPCErr, reference.LDPCBLErr);
  }
  std::printf(identical ? "counts identical on every path\n" : "COUNTS DIFFER\n");
  return identical ? 0 : 1;
}
