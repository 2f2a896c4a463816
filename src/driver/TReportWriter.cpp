/*
 * Formats the run's reports and sends each line first to the console and then, through ToFile, to
 * the result file when one is given. WriteReport works out the three error rates, the elapsed time
 * and the decoding speed once and writes the same values to both destinations. It then flushes the
 * file, so that each report reaches it whole.
 */
#include "driver/TReportWriter.h"

#include <cmath>

namespace {

// glibc prints a NaN with its sign bit ("-nan" for 0/0); every undefined rate reads "nan".
double Printable(double v) {
  return std::isnan(v) ? std::fabs(v) : v;
}

}  // namespace

template <class... Args>
void TReportWriter::ToFile(const char* format, Args... args) {
  if (File) File->Print(format, args...);
}

template <class... Args>
void TReportWriter::Both(const char* format, Args... args) {
  std::fprintf(Console, format, args...);
  ToFile(format, args...);
}

void TReportWriter::WriteHeader(int32_t codeLength, int32_t dataLength, float codeRate,
                                int32_t iterations) {
  static const char kLine5[] = "  Code length %d, data length %d, code rate %.2f\n";
  static const char kLine6[] = "  Sum-product decoding with %d iteration \n\n";
  auto header = [&](auto print, const char* banner) {
    print(banner);
    print("Channel parameters:\n");
    print("  Channel with AWGN and BPSK\n");
    print("LDPC parameters:\n");
    print(kLine5, codeLength, dataLength, static_cast<double>(codeRate));
    print(kLine6, iterations);
  };
  // The console banner capitalises "Density" and the file's does not; the remaining header lines
  // are the same for both.
  header([&](const char* format, auto... args) { std::fprintf(Console, format, args...); },
         "DVB-S2 Low-Density Parity-Check Codes Simulator\n");
  header([&](const char* format, auto... args) { ToFile(format, args...); },
         "DVB-S2 Low-density Parity-Check Codes Simulator\n");
}

// Example: 64,800 bits over 2 s 500 ms gives d = 2.5 and 64,800 / 2.5 / 1000 = 25.92 kbps; with no
// elapsed time the division yields infinity, or NaN when bits is also 0.
double TReportWriter::DecodingSpeed(int32_t bits, const TElapsed& elapsed) {
  double d = elapsed.Milliseconds / 1000.0;
  d = d + elapsed.Seconds;
  return (bits / d) / 1000.0;
}

void TReportWriter::FlushFile() {
  if (File) File->Flush();
}

void TReportWriter::WriteStartTime(const TClockReading& calendar) {
  char text[25];
  CalendarText(calendar, text);
  // %.19s keeps the weekday, date and time of the 24-character text and drops the year; the
  // milliseconds follow as three digits.
  Both("Start time: %.19s.%03hu\n", text, static_cast<unsigned short>(calendar.Milliseconds));
}

void TReportWriter::WritePointLine(float ebN0, float esN0) {
  Both("EbN0=%.2f (EsN0=%.2f)\n", static_cast<double>(ebN0), static_cast<double>(esN0));
}

void TReportWriter::WriteReport(bool progress, const TPointCounters& n,
                                const TClockReading& reference) {
  const char* counts = progress
                           ? "  --Blocks = %d Bits = %d ChErr = %d, LDPCErr = %d, LDPCBLErr = %d\n"
                           : "  Blocks = %d Bits = %d ChErr = %d, LDPCErr = %d, LDPCBLErr = %d\n";
  const char* rates = progress ? "  --ChBER = %.2e LDPCBER = %.2e LDPCFER = %.2e\n"
                               : "  ChBER = %.2e LDPCBER = %.2e LDPCFER = %.2e\n";
  const char* time =
      progress ? "  --Modeling time: %ld.%03ld s\n" : "  Modeling time: %ld.%03ld s\n";
  const char* speed =
      progress ? "  --Decoding speed: %6.2f kbps\n" : "  Decoding speed: %6.2f kbps\n";

  std::fprintf(Console, counts, n.Blocks, n.Bits, n.ChErr, n.LDPCErr, n.LDPCBLErr);
  // A zero count of bits or blocks makes the matching rate 0/0, which prints as "nan".
  const double chBER = Printable(static_cast<double>(n.ChErr) / static_cast<double>(n.ChBits));
  const double ldpcBER = Printable(static_cast<double>(n.LDPCErr) / static_cast<double>(n.Bits));
  const double ldpcFER =
      Printable(static_cast<double>(n.LDPCBLErr) / static_cast<double>(n.Blocks));
  std::fprintf(Console, rates, chBER, ldpcBER, ldpcFER);
  ToFile(counts, n.Blocks, n.Bits, n.ChErr, n.LDPCErr, n.LDPCBLErr);
  ToFile(rates, chBER, ldpcBER, ldpcFER);

  // Read once, so the console and the file show the same time and speed.
  const TElapsed e = Elapsed(reference, Clock.ReadMonotonic());
  const long s = e.Seconds;
  const long ms = e.Milliseconds;
  std::fprintf(Console, time, s, ms);
  const double kbps = Printable(DecodingSpeed(n.Bits, e));
  std::fprintf(Console, speed, kbps);
  ToFile(time, s, ms);
  ToFile(speed, kbps);
  std::fputs("\n", Console);
  ToFile("\n");
  FlushFile();
}
