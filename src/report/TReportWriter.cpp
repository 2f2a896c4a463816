#include "report/TReportWriter.h"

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

std::string TReportWriter::HeaderText(bool console, int32_t codeLength, int32_t dataLength,
                                      float codeRate, int32_t iterations) {
  char text[512];
  std::snprintf(text, sizeof text,
                "DVB-S2 Low-%s Parity-Check Codes Simulator\n"
                "Channel parameters:\n"
                "  Channel with AWGN and BPSK\n"
                "LDPC parameters:\n"
                "  Code length %d, data length %d, code rate %.2f\n"
                "  Sum-product decoding with %d iteration \n\n",
                console ? "Density" : "density", codeLength, dataLength,
                static_cast<double>(codeRate), iterations);
  return text;
}

void TReportWriter::WriteHeader(int32_t codeLength, int32_t dataLength, float codeRate,
                                int32_t iterations, bool toFile) {
  std::fputs(HeaderText(true, codeLength, dataLength, codeRate, iterations).c_str(), Console);
  if (toFile) ToFile("%s", HeaderText(false, codeLength, dataLength, codeRate, iterations).c_str());
}

double TReportWriter::DecodingSpeed(int32_t bits, const TElapsed& elapsed) {
  double d = elapsed.Milliseconds / 1000.0;
  d = d + elapsed.Seconds;
  return (bits / d) / 1000.0;
}

void TReportWriter::FlushFile() {
  if (File) File->Flush();
}

void TReportWriter::WriteStartTime(const TClockReading& calendar, bool toFile) {
  char text[25];
  CalendarText(calendar, text);
  static const char kLine[] = "Start time: %.19s.%03hu\n";
  const auto milliseconds = static_cast<unsigned short>(calendar.Milliseconds);
  std::fprintf(Console, kLine, text, milliseconds);
  if (toFile) ToFile(kLine, text, milliseconds);
}

void TReportWriter::WritePointLine(float ebN0, float esN0, bool toFile) {
  const std::string line = PointLine(ebN0, esN0);
  std::fputs(line.c_str(), Console);
  if (toFile) ToFile("%s", line.c_str());
}

std::string TReportWriter::PointLine(float ebN0, float esN0) {
  char line[64];
  std::snprintf(line, sizeof line, "EbN0=%.2f (EsN0=%.2f)\n", static_cast<double>(ebN0),
                static_cast<double>(esN0));
  return line;
}

std::string TReportWriter::CountsLine(bool progress, const TPointCounters& n) {
  char line[160];
  std::snprintf(line, sizeof line,
                progress ? "  --Blocks = %d Bits = %d ChErr = %d, LDPCErr = %d, LDPCBLErr = %d\n"
                         : "  Blocks = %d Bits = %d ChErr = %d, LDPCErr = %d, LDPCBLErr = %d\n",
                n.Blocks, n.Bits, n.ChErr, n.LDPCErr, n.LDPCBLErr);
  return line;
}

std::string TReportWriter::RatesLine(bool progress, const TPointCounters& n) {
  const double chBER = Printable(static_cast<double>(n.ChErr) / static_cast<double>(n.ChBits));
  const double ldpcBER = Printable(static_cast<double>(n.LDPCErr) / static_cast<double>(n.Bits));
  const double ldpcFER =
      Printable(static_cast<double>(n.LDPCBLErr) / static_cast<double>(n.Blocks));
  char line[160];
  std::snprintf(line, sizeof line,
                progress ? "  --ChBER = %.2e LDPCBER = %.2e LDPCFER = %.2e\n"
                         : "  ChBER = %.2e LDPCBER = %.2e LDPCFER = %.2e\n",
                chBER, ldpcBER, ldpcFER);
  return line;
}

void TReportWriter::WriteReport(bool progress, const TPointCounters& n,
                                const TClockReading& reference) {
  const char* time =
      progress ? "  --Modeling time: %ld.%03ld s\n" : "  Modeling time: %ld.%03ld s\n";
  const char* speed =
      progress ? "  --Decoding speed: %6.2f kbps\n" : "  Decoding speed: %6.2f kbps\n";

  const std::string counts = CountsLine(progress, n);
  std::fputs(counts.c_str(), Console);
  const std::string rates = RatesLine(progress, n);
  std::fputs(rates.c_str(), Console);
  ToFile("%s%s", counts.c_str(), rates.c_str());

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
