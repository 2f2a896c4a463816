/*
 * Checks the clock helpers behind the reports: Elapsed splits an interval into seconds and
 * milliseconds, DecodingSpeed feeds the speed line, and CalendarText renders a local time that the
 * start-time line then shortens.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "report/ReportFormat.h"
#include "report/TClock.h"
#include "report/TReportWriter.h"

namespace {

TEST(Clock, ElapsedBorrowsMilliseconds) {
  struct Case {
    int64_t fromS, toS;
    uint16_t fromMs, toMs;
    int32_t s, ms;
  };
  const Case cases[] = {
      {100, 112, 990, 5, 11, 15}, {100, 100, 0, 0, 0, 0}, {7, 9, 500, 499, 1, 999}};
  for (const auto& c : cases) {
    const TElapsed e = Elapsed({c.fromS, c.fromMs}, {c.toS, c.toMs});
    EXPECT_EQ(e.Seconds, c.s);
    EXPECT_EQ(e.Milliseconds, c.ms);
  }
}

TEST(Clock, SpeedAndItsPrintedForm) {
  struct Case {
    int64_t bits;
    TElapsed elapsed;
    const char* text;
  };
  // 518400 bits in 11.015 s is about 47063 bit/s, shown as 47.06 kbps; zero time gives inf, and
  // zero bits in zero time gives nan.
  const Case cases[] = {{518400, {11, 15}, "  Decoding speed:  47.06 kbps\n"},
                        {5500, {1, 0}, "  Decoding speed:   5.50 kbps\n"},
                        {1234570, {1, 0}, "  Decoding speed: 1234.57 kbps\n"},
                        {518400, {0, 0}, "  Decoding speed:    inf kbps\n"},
                        {0, {0, 0}, "  Decoding speed:    nan kbps\n"}};
  for (const auto& c : cases)
    EXPECT_EQ(FormatReportLine(TSpeedLine{false, TReportWriter::DecodingSpeed(c.bits, c.elapsed)}),
              c.text);
}

TEST(Clock, CalendarTextHasTwoDigitDay) {
  std::tm local{};
  local.tm_year = 2025 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 1;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 7;
  // tm_mon counts from 0, so 2 is March; a negative tm_isdst lets mktime decide daylight saving.
  local.tm_isdst = -1;
  const TClockReading reading{static_cast<int64_t>(std::mktime(&local)), 42};
  char text[25];
  CalendarText(reading, text);
  EXPECT_STREQ(text, "Sat Mar 01 09:05:07 2025");
  EXPECT_EQ(FormatReportLine(TStartTimeLine{text, reading.Milliseconds}),
            "Start time: Sat Mar 01 09:05:07.042\n");
}

}  // namespace
