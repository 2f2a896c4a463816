/*
 * Each Write method formats its line with FormatReportLine, puts it on Console with fputs, and,
 * unless `toFile` is false, passes the same text to the result file through ToFile, which does
 * nothing when no file was given. WriteReport prints counts and rates, then reads the monotonic
 * clock for the time and speed lines, and ends by flushing the file.
 */
#include "report/TReportWriter.h"

void TReportWriter::ToFile(const std::string& text) {
  if (File) File->Write(text);
}

void TReportWriter::WriteHeader(int32_t codeLength, int32_t dataLength, float codeRate,
                                int32_t iterations, bool toFile) {
  // The header is formatted twice, first in its console form and then with Console set to false
  // for the file, so the two texts can differ.
  THeader header{true, codeLength, dataLength, codeRate, iterations};
  std::fputs(FormatReportLine(header).c_str(), Console);
  header.Console = false;
  if (toFile) ToFile(FormatReportLine(header));
}

double TReportWriter::DecodingSpeed(int64_t bits, const TElapsed& elapsed) {
  // Example: 1,000,000 bits in 2 s and 500 ms give d = 2.5, then 400,000 bit/s and 400 kbit/s. A
  // zero elapsed time divides by zero in double, giving infinity, or NaN for zero bits.
  double d = elapsed.Milliseconds / 1000.0;
  d = d + elapsed.Seconds;
  return (static_cast<double>(bits) / d) / 1000.0;
}

void TReportWriter::FlushFile() {
  if (File) File->Flush();
}

void TReportWriter::WriteStartTime(const TClockReading& calendar, bool toFile) {
  char text[25];
  CalendarText(calendar, text);
  const std::string line = FormatReportLine(TStartTimeLine{text, calendar.Milliseconds});
  std::fputs(line.c_str(), Console);
  if (toFile) ToFile(line);
}

void TReportWriter::WritePointLine(float ebN0, float esN0, bool toFile) {
  const std::string line = FormatReportLine(TPointLine{ebN0, esN0});
  std::fputs(line.c_str(), Console);
  if (toFile) ToFile(line);
}

TRatesLine TReportWriter::RatesOf(bool progress, const TPointCounters& n) {
  // The divisions are in double, so zero ChBits, Bits or Blocks give NaN or infinity rather than a
  // trap.
  return {progress, static_cast<double>(n.ChErr) / static_cast<double>(n.ChBits),
          static_cast<double>(n.LDPCErr) / static_cast<double>(n.Bits),
          static_cast<double>(n.LDPCBLErr) / static_cast<double>(n.Blocks)};
}

void TReportWriter::WriteReport(bool progress, const TPointCounters& n,
                                const TClockReading& reference, int64_t bitsBefore) {
  const std::string counts =
      FormatReportLine(TCountsLine{progress, n.Blocks, n.Bits, n.ChErr, n.LDPCErr, n.LDPCBLErr});
  std::fputs(counts.c_str(), Console);
  const std::string rates = FormatReportLine(RatesOf(progress, n));
  std::fputs(rates.c_str(), Console);
  ToFile(counts + rates);

  // The clock is read only after the counts and rates lines are on the console.
  const TElapsed e = Elapsed(reference, Clock.ReadMonotonic());
  const std::string time = FormatReportLine(TTimeLine{progress, e.Seconds, e.Milliseconds});
  std::fputs(time.c_str(), Console);
  // Only the bits made since `reference` count: a resumed point's earlier `bitsBefore` are taken
  // away.
  const std::string speed =
      FormatReportLine(TSpeedLine{progress, DecodingSpeed(n.Bits - bitsBefore, e)});
  std::fputs(speed.c_str(), Console);
  std::fputs(kReportEnd, Console);
  ToFile(time + speed + kReportEnd);
  FlushFile();
}
