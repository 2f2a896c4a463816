/*
 * Keeps one self-overwriting status line on a terminal while a point runs. StartPoint records the
 * point's limits and starting block count and starts the monotonic timer. Update redraws the line
 * at most once per kIntervalMs, and Erase clears it. Text builds the line from the counters,
 * taking speed from the blocks done since the point started and the time left from the nearer of
 * the block limit and the error limit. Without a terminal, Update and Erase return at once.
 */
#include "report/TProgressLine.h"

#include <algorithm>
#include <cmath>

namespace {

// "\r" returns to the line's start; "\x1b[K" clears what is right of the cursor.
constexpr const char kClearLine[] = "\r\x1b[K";

double Seconds(const TElapsed& elapsed) {
  return elapsed.Seconds + elapsed.Milliseconds / 1000.0;
}

std::string Duration(double seconds) {
  // Rounded up to whole seconds: 3725.2 s gives 3726, shown as "1:02:06".
  const auto whole = static_cast<long long>(std::ceil(seconds));
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

}  // namespace

void TProgressLine::StartPoint(float ebN0, int64_t blockLimit, int32_t maxBlockErr,
                               int32_t bitsPerBlock, const TPointCounters& start) {
  EbN0 = ebN0;
  BlockLimit = blockLimit;
  MaxBlockErr = maxBlockErr;
  BitsPerBlock = bitsPerBlock;
  // Blocks counted before the point started are left out of speed and time left.
  StartBlocks = start.Blocks;
  if (!Terminal) return;
  Start = Clock.ReadMonotonic();
  LastShown = Start;
}

void TProgressLine::Update(const TPointCounters& counters) {
  if (!Terminal) return;
  const TClockReading now = Clock.ReadMonotonic();
  // The first Update after Erase or construction draws at once, since Shown is false.
  if (Shown && Seconds(Elapsed(LastShown, now)) * 1000.0 < kIntervalMs) return;
  LastShown = now;
  const std::string text = Text(EbN0, counters, BlockLimit, MaxBlockErr, BitsPerBlock,
                                counters.Blocks - StartBlocks, Seconds(Elapsed(Start, now)));
  std::fprintf(Terminal, "%s%s", kClearLine, text.c_str());
  std::fflush(Terminal);
  Shown = true;
}

void TProgressLine::Erase() {
  if (!Terminal || !Shown) return;
  std::fputs(kClearLine, Terminal);
  std::fflush(Terminal);
  Shown = false;
}

std::string TProgressLine::Text(float ebN0, const TPointCounters& counters, int64_t blockLimit,
                                int32_t maxBlockErr, int32_t bitsPerBlock, int64_t done,
                                double seconds) {
  std::string speed = "-- kbit/s";
  std::string end = "--:--:--";
  // Until a block is done and time has passed, placeholders stand in for values that would divide
  // by zero.
  if (done > 0 && seconds > 0.0) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f kbit/s",
                  static_cast<double>(done) * bitsPerBlock / seconds / 1000.0);
    speed = text;
    double remaining = static_cast<double>(blockLimit - counters.Blocks);
    if (counters.LDPCBLErr > 0) {
      const double blocksPerError =
          static_cast<double>(counters.Blocks) / static_cast<double>(counters.LDPCBLErr);
      // The error limit is projected at the point's block error rate: 10,000 blocks with 20 errors
      // and a limit of 100 gives 500 blocks per error, so 80 * 500 = 40,000 blocks remain.
      remaining = std::min(remaining, (maxBlockErr - counters.LDPCBLErr) * blocksPerError);
    }
    // Blocks left times seconds per block done; a negative estimate is clamped to zero.
    end = Duration(std::max(remaining, 0.0) * seconds / static_cast<double>(done));
  }
  char line[200];
  std::snprintf(line, sizeof line,
                "EbN0=%.2f  blocks %lld/%lld  block errors %lld/%d  %s  ends in %s",
                static_cast<double>(ebN0), static_cast<long long>(counters.Blocks),
                static_cast<long long>(blockLimit), static_cast<long long>(counters.LDPCBLErr),
                maxBlockErr, speed.c_str(), end.c_str());
  return line;
}
