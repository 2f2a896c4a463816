/*
 * Checks each built-in DVB-S2 code three ways: its table matches its data file and the counts in
 * kCodeCases; its graph has the accumulator's parity part and encoded words satisfy every check;
 * and, for every kernel, the fast decoder gives the plain decoder's bits, posteriors and iteration
 * count. The suite makes two noisy blocks per code once. Plain decodes are cached by block and
 * iteration count, so every kernel is compared against the same results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "NoisyBlocks.h"
#include "VariantTest.h"
#include "code/DvbS2Codes.h"
#include "fastdecoder/TFastDecoder.h"
#include "fastdecoder/TFastDecoderPlan.h"

using namespace ldpctest;

namespace {

// Each code as the data files' README describes it, and Eb/N0 values in its waterfall (where
// decoding fails often) and well past it (where it converges in 3 to 10 iterations).
struct TCodeCase {
  TFrame Frame;
  const char* Rate;
  int32_t N;
  int32_t K;
  // Addresses, Sum and Largest are the count of all addresses in the table, their sum and the
  // largest one; RowLengths is the set of distinct row sizes.
  int32_t Addresses;
  int64_t Sum;
  int32_t Largest;
  std::set<int32_t> RowLengths;
  // Eb/N0 in dB, passed to NoisyBlock for the two blocks of each code.
  float Waterfall;
  float Clear;
};

// Entries follow kDvbS2Codes one for one; the first test asserts the frame and rate at each index.
const TCodeCase kCodeCases[kDvbS2CodeCount] = {
    {TFrame::Normal, "1/4", 64800, 16200, 270, 6329610, 48512, {3, 12}, 0.4f, 4.0f},
    {TFrame::Normal, "1/3", 64800, 21600, 360, 7765380, 43114, {3, 12}, 0.3f, 4.0f},
    {TFrame::Normal, "2/5", 64800, 25920, 432, 8554464, 38833, {3, 12}, 0.5f, 4.0f},
    {TFrame::Normal, "1/2", 64800, 32400, 450, 5859315, 32370, {3, 8}, 0.8f, 4.0f},
    {TFrame::Normal, "3/5", 64800, 38880, 648, 7620156, 25904, {3, 12}, 1.3f, 4.0f},
    {TFrame::Normal, "2/3", 64800, 43200, 480, 3863040, 21556, {3, 13}, 1.7f, 3.0f},
    {TFrame::Normal, "3/4", 64800, 48600, 540, 3297510, 16145, {3, 12}, 2.1f, 3.4f},
    {TFrame::Normal, "4/5", 64800, 51840, 576, 2748348, 12925, {3, 11}, 2.5f, 3.8f},
    {TFrame::Normal, "5/6", 64800, 54000, 600, 2407410, 10752, {3, 13}, 2.8f, 4.1f},
    {TFrame::Normal, "8/9", 64800, 57600, 500, 1215170, 7154, {3, 4}, 3.5f, 4.8f},
    {TFrame::Normal, "9/10", 64800, 58320, 504, 1095624, 6384, {3, 4}, 3.7f, 5.0f},
    {TFrame::Short, "1/4", 16200, 3240, 63, 433261, 12726, {3, 12}, 1.1f, 4.0f},
    {TFrame::Short, "1/3", 16200, 5400, 90, 496305, 10472, {3, 12}, 1.0f, 4.0f},
    {TFrame::Short, "2/5", 16200, 6480, 108, 546642, 9693, {3, 12}, 1.2f, 4.0f},
    {TFrame::Short, "1/2", 16200, 7200, 85, 250978, 8935, {3, 8}, 1.5f, 4.0f},
    {TFrame::Short, "3/5", 16200, 9720, 162, 491499, 6463, {3, 12}, 2.0f, 3.6f},
    {TFrame::Short, "2/3", 16200, 10800, 120, 206325, 5287, {3, 13}, 2.4f, 4.0f},
    {TFrame::Short, "3/4", 16200, 11880, 108, 159268, 4207, {3, 12}, 2.8f, 4.4f},
    {TFrame::Short, "4/5", 16200, 12600, 105, 118996, 3545, {3}, 3.2f, 4.8f},
    {TFrame::Short, "5/6", 16200, 13320, 121, 112047, 2831, {3, 13}, 3.5f, 5.0f},
    {TFrame::Short, "8/9", 16200, 14400, 125, 80355, 1741, {3, 4}, 4.2f, 5.6f},
};

// The rows of a code's table, each its addresses.
std::vector<std::vector<int32_t>> Rows(const TDvbS2Code& code) {
  std::vector<std::vector<int32_t>> rows;
  // The table is flat: each row is its length followed by that many addresses, so the cursor skips
  // 1 + length. For {2, 5, 9, 1, 4} the rows are {5, 9} and {4}.
  for (size_t at = 0; at < code.Table.size(); at += 1 + static_cast<size_t>(code.Table[at]))
    rows.emplace_back(code.Table.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                      code.Table.begin() + static_cast<std::ptrdiff_t>(at) + 1 + code.Table[at]);
  return rows;
}

std::vector<std::vector<int32_t>> DataFileRows(const TDvbS2Code& code) {
  std::string rate(code.Rate);
  // A rate of 1/2 gives a file name ending in _1_2.txt.
  std::replace(rate.begin(), rate.end(), '/', '_');
  std::ifstream file(std::string(LDPCSIM_SOURCE_DIR) + "/data/dvbs2/dvbs2_" +
                     std::string(FrameName(code.Frame)) + "_" + rate + ".txt");
  // EXPECT rather than ASSERT, since ASSERT cannot return from a function with a value; a missing
  // file reads no rows and so fails the comparison.
  EXPECT_TRUE(file) << code.Name();
  std::vector<std::vector<int32_t>> rows;
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line);
    std::vector<int32_t> row;
    for (int32_t address; words >> address;) row.push_back(address);
    // Blank lines give empty rows and are skipped.
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

TEST(DvbS2Codes, BuiltInTablesAreTheDataFilesAndTheirSummary) {
  for (int i = 0; i < kDvbS2CodeCount; ++i) {
    const TCodeCase& expected = kCodeCases[i];
    const TDvbS2Code& code = kDvbS2Codes[i];
    SCOPED_TRACE(code.Name());
    ASSERT_EQ(code.Frame, expected.Frame);
    ASSERT_EQ(code.Rate, expected.Rate);
    EXPECT_EQ(FindDvbS2Code(expected.Frame, expected.Rate), &code);
    EXPECT_EQ(code.CodeLength, expected.N);
    EXPECT_EQ(code.DataLength, expected.K);
    const auto rows = Rows(code);
    EXPECT_EQ(rows, DataFileRows(code));
    // Each row stands for kGroupSize information bits, so the row count times kGroupSize is K.
    EXPECT_EQ(static_cast<int32_t>(rows.size()) * kGroupSize, expected.K);
    std::set<int32_t> lengths;
    int32_t count = 0;
    int64_t sum = 0;
    int32_t largest = 0;
    for (const auto& row : rows) {
      lengths.insert(static_cast<int32_t>(row.size()));
      count += static_cast<int32_t>(row.size());
      for (int32_t address : row) {
        sum += address;
        largest = std::max(largest, address);
        EXPECT_GE(address, 0);
      }
    }
    EXPECT_EQ(lengths, expected.RowLengths);
    EXPECT_EQ(count, expected.Addresses);
    EXPECT_EQ(sum, expected.Sum);
    EXPECT_EQ(largest, expected.Largest);
    // Addresses index checks, so each must be below the n - k checks.
    EXPECT_LT(largest, expected.N - expected.K);
  }
  EXPECT_EQ(&DefaultDvbS2Code(), FindDvbS2Code(TFrame::Normal, "1/2"));
  // No short 9/10 code is built in, so the lookup returns null.
  EXPECT_EQ(FindDvbS2Code(TFrame::Short, "9/10"), nullptr);
}

// Each code's graph has the accumulator's parity part and the information degrees its table
// gives, and every codeword of random information bits satisfies every check.
TEST(DvbS2Codes, CodewordsSatisfyEveryCheck) {
  int32_t widestCheck = 0;
  // Starts above any check degree, so the first check sets the minimum.
  int32_t narrowestCheck = 100;
  for (const TDvbS2Code& dvbCode : kDvbS2Codes) {
    SCOPED_TRACE(dvbCode.Name());
    const auto code = std::make_unique<TLDPCBlockDecoder>(dvbCode);
    const int32_t n = code->GetCodeLength();
    const int32_t k = code->GetDataLength();
    ASSERT_EQ(n, dvbCode.CodeLength);
    ASSERT_EQ(k, dvbCode.DataLength);
    int64_t edges = 0;
    for (int32_t c = 0; c < n - k; ++c) {
      const int32_t* list = code->GetCheckNode(c);
      edges += list[0];
      widestCheck = std::max(widestCheck, list[0]);
      narrowestCheck = std::min(narrowestCheck, list[0]);
      // A check's list is its length followed by its sorted bit indices; the last index is k + c,
      // the parity bit of that check.
      ASSERT_EQ(list[list[0]], k + c) << "check " << c;
      ASSERT_TRUE(std::is_sorted(list + 1, list + 1 + list[0])) << "check " << c;
    }
    int64_t informationEdges = 0;
    for (const auto& row : Rows(dvbCode)) informationEdges += kGroupSize * row.size();
    // Besides kGroupSize edges for each table address, the parity part adds 2(n - k) - 1 edges:
    // two per check, less one.
    EXPECT_EQ(edges, informationEdges + 2 * (n - k) - 1);
    std::vector<int32_t> word(static_cast<size_t>(n));
    const auto info = RandomInfo(11, k);
    code->Encode(info.data(), word.data());
    EXPECT_EQ(UnsatisfiedChecks(*code, word.data()), 0);
    EXPECT_TRUE(std::equal(info.begin(), info.end(), word.begin()));
  }
  EXPECT_EQ(narrowestCheck, 3);  // the first check of normal 1/4
  EXPECT_EQ(widestCheck, 30);    // normal 9/10
}

// Per code: a block in the waterfall decoded for a few iterations and one past it decoded to the
// end; the plain decoder's bits and posteriors of each, computed once for the suite.
struct TPlainDecode {
  std::vector<int32_t> Bits;
  std::vector<float> Posterior;
};

struct TCodeBlocks {
  std::unique_ptr<TLDPCBlockDecoder> Code;
  std::array<TNoisyBlock, 2> Blocks;
  std::map<std::pair<size_t, int32_t>, TPlainDecode> Plain;
};

// Iteration caps for block 0 (in the waterfall) and block 1 (past it).
constexpr std::array<int32_t, 2> kCaps = {2, 50};

class EveryCodeFastDecoder : public requiredvariants::TVariantTest<TPhiKernel> {
 protected:
  static void SetUpTestSuite() {
    for (int i = 0; i < kDvbS2CodeCount; ++i) {
      auto code = std::make_unique<TLDPCBlockDecoder>(kDvbS2Codes[i]);
      codes[i].Blocks = {NoisyBlock(*code, kCodeCases[i].Waterfall, 20 + i),
                         NoisyBlock(*code, kCodeCases[i].Clear, 50 + i)};
      codes[i].Code = std::move(code);
    }
  }
  static void TearDownTestSuite() {
    // Assigning a fresh TCodeBlocks frees each decoder and its cached decodes at the end of the
    // suite.
    for (auto& c : codes) c = TCodeBlocks{};
  }
  static const TPlainDecode& Plain(int code, size_t block, int32_t iterations) {
    TCodeBlocks& c = codes[code];
    // try_emplace inserts an empty entry only on the first request for this block and iteration
    // count; later requests return the cached entry without decoding.
    auto [entry, added] = c.Plain.try_emplace({block, iterations});
    if (added) {
      entry->second.Bits.resize(static_cast<size_t>(c.Code->GetDataLength()));
      // The suite's decoder is shared, so its iteration count is set before every decode.
      c.Code->SetIterations(iterations);
      c.Code->Decode(entry->second.Bits.data(), c.Blocks[block].Llr.data());
      const float* posterior = c.Code->GetPosterior();
      // The posterior is copied out at once, before another decode runs on the same decoder.
      entry->second.Posterior.assign(posterior, posterior + c.Code->GetCodeLength());
    }
    return entry->second;
  }
  static std::array<TCodeBlocks, kDvbS2CodeCount> codes;
};
std::array<TCodeBlocks, kDvbS2CodeCount> EveryCodeFastDecoder::codes;

// Bits, posteriors and iterations equal the plain decoder's: capped at n, the fast decoder gives
// the plain decoder's values after n iterations, and where it stopped early, the plain decoder
// stops there too. A vector kernel decodes all but the group of the first check side by side.
TEST_P(EveryCodeFastDecoder, MatchesPlainDecoder) {
  for (int i = 0; i < kDvbS2CodeCount; ++i) {
    const TLDPCBlockDecoder& code = *codes[i].Code;
    SCOPED_TRACE(kDvbS2Codes[i].Name());
    const auto plan = std::make_shared<const TFastDecoderPlan>(code, Variant());
    // Only a kernel with a check group decoder groups checks; all checks are then grouped except
    // kLanes, the first check's group.
    if (CheckGroupDecoderFor(Variant()) != nullptr) {
      EXPECT_EQ(plan->GroupedChecks(),
                code.GetCodeLength() - code.GetDataLength() - TCheckGroups::kLanes);
    }
    TFastDecoder fast(plan);
    for (size_t b = 0; b < kCaps.size(); ++b) {
      std::vector<int32_t> out(static_cast<size_t>(code.GetDataLength()));
      // Decode returns the iterations it ran, at most the cap; the plain decoder is then run for
      // exactly that many.
      const int32_t run = fast.Decode(out.data(), codes[i].Blocks[b].Llr.data(), kCaps[b]);
      ASSERT_GE(run, 1);
      const TPlainDecode& plain = Plain(i, b, run);
      EXPECT_EQ(out, plain.Bits) << "block " << b;
      EXPECT_EQ(fast.Posteriors(), plain.Posterior) << "block " << b;
      if (b == 0) {
        // The waterfall block must use both of its 2 iterations and still hold errors.
        EXPECT_EQ(run, kCaps[b]);
        EXPECT_NE(out, codes[i].Blocks[b].Info) << "the waterfall block should keep errors";
      } else {
        EXPECT_LT(run, kCaps[b]);
        EXPECT_EQ(out, codes[i].Blocks[b].Info);
        // One more plain iteration leaves the posteriors unchanged, so stopping early lost
        // nothing.
        EXPECT_EQ(Plain(i, b, run + 1).Posterior, plain.Posterior) << "plain went on";
      }
    }
  }
}

// One instance per kernel variant, each named by VariantName.
INSTANTIATE_TEST_SUITE_P(Kernels, EveryCodeFastDecoder,
                         requiredvariants::VariantNames<TPhiKernel>(),
                         requiredvariants::VariantName);

}  // namespace
