/*
 * Feeds ReadCheckpoint texts assembled from a run's report pieces (the header, the start time
 * line, point lines and progress or final reports), some of them cut short or altered. For each
 * text it checks either the checkpoint returned (bytes kept, flags, point index and counts) or
 * that the refusal message contains an expected phrase. Each TCase holds a std::variant outcome,
 * and the parameterized test branches on which alternative the case carries. Expected kept lengths
 * are written as line counts, and BytesOfLines turns them into the byte offsets that KeepBytes
 * reports.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "run/TCheckpoint.h"

namespace {

// Three points (0.6, 0.8 and 1.0 dB), each ending on its second block error; at most seven
// blocks a point; progress after every block.
TParameters Params() {
  TParameters p;
  p.EbN0_low = 0.6f;
  p.EbN0_high = 1.0f;
  p.EbN0_step = 0.2f;
  // volume is a bit count: eight blocks of 32400 data bits are 259200, beyond 200000, which
  // MoreBlocksThanTheVolume relies on.
  p.volume = 200000;
  p.maxBlockErr = 2;
  p.kst = 3;
  p.showStep = 1;
  p.iter = 3;
  return p;
}

// Must agree with the header's code length, data length and rate lines, because a header line that
// differs from the one these parameters give is refused (see OtherIterations).
const TCodeShape kCode{64800, 32400, 0.5f, 3};

// Seven lines, so HeaderOnly and CutStartTime keep 7 lines; a header cut at byte 100 keeps none,
// as no partial header is kept.
const std::string kHeader =
    "DVB-S2 Low-density Parity-Check Codes Simulator\n"
    "Channel parameters:\n"
    "  Channel with AWGN and BPSK\n"
    "LDPC parameters:\n"
    "  Code length 64800, data length 32400, code rate 0.50\n"
    "  Sum-product decoding with 3 iteration \n"
    "\n";
const std::string kStart = kHeader + "Start time: Sat Mar 01 09:05:07.042\n";
// One line per sweep point, in order. Each EsN0 is its EbN0 minus 3.01 dB, which is 10·log10 of
// the 0.5 rate (0.60 − 3.01 = −2.41).
const std::string kPoints[] = {"EbN0=0.60 (EsN0=-2.41)\n", "EbN0=0.80 (EsN0=-2.21)\n",
                               "EbN0=1.00 (EsN0=-2.01)\n"};

// Builds a five-line report: counts, rates, modeling time, speed and an empty line. A mark of "
// --" makes a progress report and "  " a final one; the two kinds are checked apart
// (TimeLineOfAFinalReport).
std::string Report(const std::string& mark, const std::string& counts, const std::string& rates) {
  return mark + counts + "\n" + mark + rates + "\n" + mark + "Modeling time: 0.021 s\n" + mark +
         "Decoding speed: 1542.86 kbps\n\n";
}

// Stays valid for one block and for two: 9000/64800 ≈ 1.39e-01, 3240/32400 = 1.00e-01 and 1/1
// block errors, and doubling every count keeps those ratios.
const std::string kRates = "ChBER = 1.39e-01 LDPCBER = 1.00e-01 LDPCFER = 1.00e+00";
const std::string kOneBlock = "Blocks = 1 Bits = 32400 ChErr = 9000, LDPCErr = 3240, LDPCBLErr = 1";
const std::string kTwoBlocks =
    "Blocks = 2 Bits = 64800 ChErr = 18000, LDPCErr = 6480, LDPCBLErr = 2";
const std::string kFirstProgress = Report("  --", kOneBlock, kRates);
// A point that runs its course: a progress report after each block, the second block brings the
// second block error, and the final report repeats its counts.
const std::string kWholePoint =
    kFirstProgress + Report("  --", kTwoBlocks, kRates) + Report("  ", kTwoBlocks, kRates);
const std::string kFinishedRun =
    kStart + kPoints[0] + kWholePoint + kPoints[1] + kWholePoint + kPoints[2] + kWholePoint;

// Replaces only the first occurrence; from must occur in text, or std::string::replace throws
// std::out_of_range for the npos position.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// What the checkpoint of an accepted file holds.
struct TExpected {
  // Compared as the byte length of the text's first KeptLines lines, not as a line count.
  size_t KeptLines;
  bool HasHeader;
  bool HasStartTime;
  bool Finished;
  // Counts finished points: 1 after PointEnded, 3 after FinishedRun.
  int32_t Point;
  bool PointStarted;
  int32_t Blocks;  // of the point to go on with
  // Blocks of the finished points summed: two per point here, so 2 after one point and 6 after
  // three.
  int64_t BlocksBefore;
  // Taken from the first report's counts line; 9000 in every accepted case that has a report.
  int32_t FirstReportChErr;
};

struct TCase {
  const char* Name;
  std::string Text;
  // A std::string outcome needs only to be found inside the refusal text, so messages may carry
  // more detail than the case names.
  std::variant<TExpected, std::string> Outcome;  // the checkpoint, or a part of the refusal
};

// Lets gtest name a failing case by Name instead of dumping its text bytes.
void PrintTo(const TCase& c, std::ostream* os) {
  *os << c.Name;
}

const TCase kCases[] = {
    {"Empty", "", TExpected{0, false, false, false, 0, false, 0, 0, 0}},
    {"CutInsideHeader", kHeader.substr(0, 100),
     TExpected{0, false, false, false, 0, false, 0, 0, 0}},
    {"HeaderOnly", kHeader, TExpected{7, true, false, false, 0, false, 0, 0, 0}},
    {"CutStartTime", kHeader + "Start ti", TExpected{7, true, false, false, 0, false, 0, 0, 0}},
    {"StartTime", kStart, TExpected{8, true, true, false, 0, false, 0, 0, 0}},
    {"PointLineOnly", kStart + kPoints[0], TExpected{9, true, true, false, 0, true, 0, 0, 0}},
    {"CutInsideReport", kStart + kPoints[0] + kFirstProgress + "  --" + kTwoBlocks + "\n  --Ch",
     TExpected{14, true, true, false, 0, true, 1, 0, 9000}},
    {"PointEnded", kStart + kPoints[0] + kWholePoint,
     TExpected{24, true, true, false, 1, false, 0, 2, 9000}},
    {"FinishedRun", kFinishedRun, TExpected{56, true, true, true, 3, false, 0, 6, 9000}},
    {"OtherIterations", Replaced(kStart, "3 iteration", "4 iteration"),
     "line 6 differs from this param.dat's header"},
    {"NotAStartTime", kHeader + "Start: Sat Mar 01 09:05:07.042\n", "line 8 is not the start time"},
    {"CutStartTimeLine", kHeader + "Start time: Sat Mar 01 09:05\n",
     "line 8 is not the start time"},
    {"OtherPoint", kStart + "EbN0=0.70 (EsN0=-2.31)\n",
     "line 9 is not this param.dat's next point line, EbN0=0.60 (EsN0=-2.41)"},
    {"PastTheLastPoint", kFinishedRun + kPoints[2],
     "line 57 is past the last point of this param.dat's sweep"},
    {"NegativeCount", kStart + kPoints[0] + Replaced(kFirstProgress, "9000", "-9000"),
     "line 10 is not the counts line of a report"},
    {"MoreBlocksThanTheVolume",
     kStart + kPoints[0] +
         Report("  ", "Blocks = 8 Bits = 259200 ChErr = 72000, LDPCErr = 25920, LDPCBLErr = 1",
                "ChBER = 1.39e-01 LDPCBER = 1.00e-01 LDPCFER = 1.25e-01"),
     "line 10 holds more blocks than this param.dat's volume allows"},
    {"RatesOfOtherCounts", kStart + kPoints[0] + Replaced(kFirstProgress, "1.39e-01", "1.38e-01"),
     "line 10 starts a damaged report"},
    {"TimeLineOfAFinalReport",
     kStart + kPoints[0] + Replaced(kFirstProgress, "  --Modeling", "  Modeling"),
     "line 10 starts a damaged report"},
    {"SpeedLineCut", kStart + kPoints[0] + Replaced(kFirstProgress, " kbps", ""),
     "line 10 starts a damaged report"},
    {"NoEmptyLineAfterReport",
     kStart + kPoints[0] + Replaced(kFirstProgress, "kbps\n\n", "kbps\n.\n"),
     "line 10 starts a damaged report"},
    {"FinalReportBeforeTheStop", kStart + kPoints[0] + Report("  ", kOneBlock, kRates),
     "line 10 holds counts that this param.dat's run cannot reach"},
    {"ProgressAfterTheStop",
     kStart + kPoints[0] + kFirstProgress + Report("  --", kTwoBlocks, kRates) +
         Report("  --", "Blocks = 3 Bits = 97200 ChErr = 27000, LDPCErr = 9720, LDPCBLErr = 2",
                "ChBER = 1.39e-01 LDPCBER = 1.00e-01 LDPCFER = 6.67e-01"),
     "line 20 holds counts that this param.dat's run cannot reach"},
    {"CountsGoingBack", kStart + kPoints[0] + Report("  --", kTwoBlocks, kRates) + kFirstProgress,
     "line 15 holds counts that this param.dat's run cannot reach"},
    {"BitsOtherThanTheBlocksHold",
     kStart + kPoints[0] + Replaced(kFirstProgress, "Bits = 32400", "Bits = 32401"),
     "line 10 holds counts that this param.dat's run cannot reach"},
};

class ReadCheckpointOf : public testing::TestWithParam<TCase> {};

// Returns the offset just past the lines-th line feed; zero lines give 0. The text must hold at
// least that many line feeds.
size_t BytesOfLines(const std::string& text, size_t lines) {
  size_t end = 0;
  for (size_t i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
  return end;
}

TEST_P(ReadCheckpointOf, KeepsWhatTheRunWroteOrSaysWhatDiffers) {
  const TCase& c = GetParam();
  const auto read = ReadCheckpoint(c.Text, Params(), kCode);
  // Refusal cases stop here once the message is found; a checkpoint returned instead fails with
  // "accepted".
  if (const auto* reason = std::get_if<std::string>(&c.Outcome)) {
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << "accepted";
    EXPECT_NE(std::get<std::string>(read).find(*reason), std::string::npos)
        << std::get<std::string>(read);
    return;
  }
  // On an unexpected refusal, the streamed message shows why the text was turned down.
  ASSERT_TRUE(std::holds_alternative<TCheckpoint>(read)) << std::get<std::string>(read);
  const TExpected& e = std::get<TExpected>(c.Outcome);
  const TCheckpoint& k = std::get<TCheckpoint>(read);
  EXPECT_EQ(k.KeepBytes, static_cast<int64_t>(BytesOfLines(c.Text, e.KeptLines)));
  EXPECT_EQ(k.HasHeader, e.HasHeader);
  EXPECT_EQ(k.HasStartTime, e.HasStartTime);
  EXPECT_EQ(k.Finished, e.Finished);
  EXPECT_EQ(k.Point, e.Point);
  EXPECT_EQ(k.PointStarted, e.PointStarted);
  EXPECT_EQ(k.Counters.Blocks, e.Blocks);
  EXPECT_EQ(k.BlocksBefore, e.BlocksBefore);
  EXPECT_EQ(k.FirstReportChErr, e.FirstReportChErr);
}

// Names each instantiation after the case, so names must stay valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Texts, ReadCheckpointOf, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
