#pragma once

#include <cstdint>

#include "driver/TParameters.h"
#include "driver/TPointCounters.h"
#include "driver/TRand15.h"
#include "driver/TReportWriter.h"

class CChannel;
class TLDPCBlockDecoder;

// The block loop of one point: draws information bits, encodes, transmits, counts channel
// errors on the negated LLRs, decodes and counts decoded errors, block after block, until the
// volume of information bits is reached or the block errors reach maxBlockErr.
class TBlockLoop {
 public:
  TBlockLoop(const TParameters& params, TLDPCBlockDecoder& code);
  ~TBlockLoop();
  TBlockLoop(const TBlockLoop&) = delete;
  TBlockLoop& operator=(const TBlockLoop&) = delete;

  void SetChannel(CChannel* channel) { Channel = channel; }
  // Runs the blocks of one point with the channel's current noise level, writing a progress
  // report every showStep blocks, and returns the point's counters.
  TPointCounters RunPoint(TReportWriter& reports, const TClockReading& reference);

  // Blocks a point may start: enough to reach `volume` information bits, but never so many
  // that a 32-bit counter would overflow.
  static int32_t BlockLimit(int32_t volume, int32_t dataLength, int32_t codeLength);

 private:
  struct TBlock {
    int32_t* InfoBits = nullptr;
    int32_t* CodeBits = nullptr;
    int32_t* DecodedBits = nullptr;
    float* Llrs = nullptr;
    int32_t ChErr = 0;
  };

  void Produce(TBlock& block);
  // Adds a decoded block to the counters; returns true when the point is to end.
  bool Commit(const TBlock& block, TPointCounters& counters, TReportWriter& reports,
              const TClockReading& reference) const;

  const TParameters Params;
  TLDPCBlockDecoder& Code;
  CChannel* Channel = nullptr;
  TRand15 Rand15;
  int32_t K;
  int32_t N;
  TBlock Block;
};
