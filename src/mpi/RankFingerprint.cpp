/*
 * Builds this rank's fingerprint by making and decoding one fixed block, and counting one fixed
 * chunk, with this build's best kernel, then formatting the version, compiler, code name and
 * counts.
 */
#include "mpi/RankFingerprint.h"

#include <cstdio>
#include <memory>

#include "code/TLDPCBlockDecoder.h"
#include "engine/TBlockWorker.h"
#include "fastdecoder/TFastDecoderPlan.h"
#include "phi/TPhiKernel.h"

#ifndef LDPCSIM_BUILD_TAG
// Without a build tag the fingerprint has no "+" part.
#define LDPCSIM_BUILD_TAG ""
#endif

std::string RankFingerprint(const TDvbS2Code& chosen) {
  constexpr int32_t kSeed = 0;
  constexpr int32_t kIterations = 2;
  TLDPCBlockDecoder code(chosen);
  TBlockWorker worker(code, std::make_shared<const TFastDecoderPlan>(code, TPhiKernel::Best()),
                      kSeed, kIterations);
  TWork block;
  block.Kind = TWork::kMakeBlocks;
  block.Blocks = 1;
  block.Rand15State = 1;
  block.EsN0 = -2.0f;
  const TWorkDone made = worker.Do(block);
  TWork chunk;
  chunk.Kind = TWork::kCountChunks;
  chunk.Chunk = 1;
  const TWorkDone counted = worker.Do(chunk);
  char text[240];
  // snprintf truncates to 239 characters, so the text fits TRankInfo::Fingerprint's 240 bytes.
  std::snprintf(text, sizeof text, "ldpcsim %s%s%s (%s), %s, check %d/%d/%lld", LDPCSIM_VERSION,
                LDPCSIM_BUILD_TAG[0] ? "+" : "", LDPCSIM_BUILD_TAG, __VERSION__,
                chosen.Name().c_str(), made.Counts[0].ChErr, made.Counts[0].LDPCErr,
                static_cast<long long>(counted.Accepted[0]));
  return text;
}
