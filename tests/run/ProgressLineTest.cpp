#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "RunSupport.h"
#include "report/TProgressLine.h"

using namespace runtest;

namespace {

TPointCounters Counts(int64_t blocks, int64_t blockErrors) {
  TPointCounters c;
  c.Blocks = blocks;
  c.LDPCBLErr = blockErrors;
  return c;
}

TEST(ProgressLine, TextAndTimeToTheEnd) {
  struct Case {
    const char* what;
    TPointCounters counters;
    int64_t done;
    double seconds;
    std::string text;
  };
  const Case cases[] = {
      {"nothing done yet", Counts(0, 0), 0, 0.0,
       "EbN0=1.50  blocks 0/100  block errors 0/20  -- kbit/s  ends in --:--:--"},
      // 10 blocks in 2 s: 90 blocks left by volume, no errors to go by.
      {"ends on volume", Counts(10, 0), 10, 2.0,
       "EbN0=1.50  blocks 10/100  block errors 0/20  162.0 kbit/s  ends in 0:00:18"},
      // One error in 5 blocks: 19 more come in 95 blocks, beyond the volume's 95.
      {"errors no sooner", Counts(5, 1), 5, 1.0,
       "EbN0=1.50  blocks 5/100  block errors 1/20  162.0 kbit/s  ends in 0:00:19"},
      // Ten errors in 10 blocks: ten more come in 10 blocks, before the volume's 90.
      {"ends on errors", Counts(10, 10), 10, 4.0,
       "EbN0=1.50  blocks 10/100  block errors 10/20  81.0 kbit/s  ends in 0:00:04"},
      // Resumed at block 50: the speed counts only the 10 blocks since.
      {"resumed", Counts(60, 0), 10, 1.0,
       "EbN0=1.50  blocks 60/100  block errors 0/20  324.0 kbit/s  ends in 0:00:04"},
      {"hours", Counts(1, 0), 1, 100.0,
       "EbN0=1.50  blocks 1/100  block errors 0/20  0.3 kbit/s  ends in 2:45:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TProgressLine::Text(1.5f, c.counters, 100, 20, 32400, c.done, c.seconds), c.text)
        << c.what;
}

class TManualClock final : public TClock {
 public:
  TClockReading ReadCalendar() const override { return Now; }
  TClockReading ReadMonotonic() const override { return Now; }
  void AdvanceMs(int ms) {
    const int64_t total = Now.Seconds * 1000 + Now.Milliseconds + ms;
    Now = {total / 1000, static_cast<uint16_t>(total % 1000)};
  }
  TClockReading Now{1000, 0};
};

std::string Contents(FILE* file) {
  std::fflush(file);
  std::string text(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  text.resize(std::fread(text.data(), 1, text.size(), file));
  return text;
}

// Shown at once, then at most every 250 ms; erased only when shown; nothing at all without a
// terminal.
TEST(ProgressLine, RewrittenAtMostFourTimesASecondAndErased) {
  TManualClock clock;
  FILE* terminal = std::tmpfile();
  TProgressLine line(terminal, clock);
  line.StartPoint(1.0f, 100, 20, 32400, TPointCounters{});
  line.Erase();
  clock.AdvanceMs(100);
  line.Update(Counts(1, 0));
  clock.AdvanceMs(249);
  line.Update(Counts(2, 0));
  clock.AdvanceMs(1);
  line.Update(Counts(3, 0));
  line.Erase();
  line.Erase();
  const std::string shown = Contents(terminal);
  std::fclose(terminal);
  EXPECT_EQ(shown,
            "\r\x1b[KEbN0=1.00  blocks 1/100  block errors 0/20  324.0 kbit/s  ends in 0:00:10"
            "\r\x1b[KEbN0=1.00  blocks 3/100  block errors 0/20  277.7 kbit/s  ends in 0:00:12"
            "\r\x1b[K");

  TProgressLine none(nullptr, clock);
  none.StartPoint(1.0f, 100, 20, 32400, TPointCounters{});
  none.Update(Counts(1, 0));
  none.Erase();
}

// The program shows the line on standard error when that is a terminal, erased before every
// report; the reports on standard output and in result.txt never hold it.
TEST(ProgressLine, OnATerminalOnly) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  // Keeps the terminal open between the program's writes.
  const int held = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  std::atomic<bool> ended{false};
  std::string shown;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) shown.append(buffer, static_cast<size_t>(n));
      } else if (ended) {
        return;
      }
    }
  });
  TRunDirectory dir;
  const auto param = ParamFile("0.6", "0.8", "0.2", 6 * 32400, 20, 0, 3, 2);
  const TRun run = dir.Run(param.c_str(), "", "< /dev/null", "> stdout.txt 2> '" + slave + "'");
  ended = true;
  reader.join();
  close(held);
  close(master);
  EXPECT_EQ(run.Status, 0);
  EXPECT_NE(shown.find("\r\x1b[KEbN0=0.60  blocks 1/6  block errors "), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\x1b[KEbN0=0.80  blocks "), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << "erased at the end: " << shown;
  EXPECT_EQ(run.Stdout.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.Result.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.Result.find("block errors"), std::string::npos);

  const TRun plain = dir.Run(param.c_str());
  EXPECT_EQ(plain.Stderr, "") << "standard error is not a terminal";
  EXPECT_EQ(MaskedLines(plain.Stdout), MaskedLines(run.Stdout));
}

}  // namespace
