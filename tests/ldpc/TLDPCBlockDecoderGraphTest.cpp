/*
 * Checks the parity-check graph of a default-built TLDPCBlockDecoder, which the fixture builds
 * once per suite and shares between tests. Each row from GetCheckNode starts with its entry count,
 * followed by that many code bit indices. List copies a row's entries, and ChecksOf inverts the
 * rows by scanning all of them. The tests compare rows, column degrees and the order in which
 * ForEachInformationEdge visits each information bit's checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "LdpcTestSupport.h"

using namespace ldpctest;

namespace {

class CodeGraph : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { code = new TLDPCBlockDecoder; }
  static void TearDownTestSuite() { delete code; }
  static std::vector<int32_t> List(int32_t c) {
    const int32_t* l = code->GetCheckNode(c);
    // l[0] is the count and is skipped, so the row {7, 3899, ...} gives seven bits.
    return std::vector<int32_t>(l + 1, l + 1 + l[0]);
  }
  // Checks that list code bit `bit`, in ascending order.
  static std::vector<int32_t> ChecksOf(int32_t bit) {
    std::vector<int32_t> checks;
    for (int32_t c = 0; c < kM; ++c) {
      const auto l = List(c);
      if (std::find(l.begin(), l.end(), bit) != l.end()) checks.push_back(c);
    }
    return checks;
  }
  static TLDPCBlockDecoder* code;
};
TLDPCBlockDecoder* CodeGraph::code = nullptr;

std::vector<int32_t> Sorted(std::vector<int32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(CodeGraph, AccessorsAfterConstruction) {
  EXPECT_EQ(code->GetCodeLength(), 64800);
  EXPECT_EQ(code->GetDataLength(), 32400);
  EXPECT_EQ(code->GetIterations(), 50);
}

TEST_F(CodeGraph, SetIterationsStoresAnyValueAndLeavesGraph) {
  TLDPCBlockDecoder other;
  for (int32_t v : {0, -7, 1000}) {
    other.SetIterations(v);
    EXPECT_EQ(other.GetIterations(), v);
  }
  // The raw row, count included, must be unchanged by SetIterations, which stores zero and
  // negative values as given.
  EXPECT_EQ(std::vector<int32_t>(other.GetCheckNode(1), other.GetCheckNode(1) + 8),
            (std::vector<int32_t>{7, 3899, 3910, 7274, 13320, 14966, 32400, 32401}));
}

TEST_F(CodeGraph, KnownCheckLists) {
  EXPECT_EQ(List(0), (std::vector<int32_t>{9420, 9821, 11093, 12960, 26819, 32400}));
  EXPECT_EQ(List(1), (std::vector<int32_t>{3899, 3910, 7274, 13320, 14966, 32400, 32401}));
  EXPECT_EQ(List(32399), (std::vector<int32_t>{61, 6983, 11521, 12959, 15678, 64798, 64799}));
}

TEST_F(CodeGraph, DegreesOrderAndEntryCount) {
  int64_t entries = 0;
  std::vector<int32_t> bitDegree(kN, 0);
  for (int32_t c = 0; c < kM; ++c) {
    const auto l = List(c);
    ASSERT_EQ(l.size(), c == 0 ? 6u : 7u) << "check " << c;
    ASSERT_TRUE(std::is_sorted(l.begin(), l.end())) << "check " << c;
    ASSERT_EQ(std::count_if(l.begin(), l.end(), [](int32_t b) { return b < kK; }), 5)
        << "check " << c;
    entries += static_cast<int64_t>(l.size());
    for (int32_t b : l) ++bitDegree[b];
  }
  // 6 + 32399 × 7 = 226799, because check 0 has one parity entry fewer.
  EXPECT_EQ(entries, 226799);
  for (int32_t b = 0; b < kN; ++b) {
    // The column degrees give the same total: 12960 × 8 + 19440 × 3 = 162000 = 5 × 32400
    // information edges, plus 32399 × 2 + 1 parity edges.
    const int32_t expected = b < 12960 ? 8 : b < kK ? 3 : b < kN - 1 ? 2 : 1;
    ASSERT_EQ(bitDegree[b], expected) << "code bit " << b;
  }
}

TEST_F(CodeGraph, InformationBitAddressing) {
  struct Case {
    int32_t bit;
    std::vector<int32_t> checks;
  };
  // Checks are listed in walk order. Bits 0 and 1 differ by 90 in each position, bit 359 wraps
  // (9318 + 359 × 90 − 32400 = 9228), and bit 360 starts new addresses.
  const Case cases[] = {
      {0, {54, 9318, 14392, 27561, 26909, 10219, 2534, 8597}},
      {1, {144, 9408, 14482, 27651, 26999, 10309, 2624, 8687}},
      {359, {32364, 9228, 14302, 27471, 26819, 10129, 2444, 8507}},
      {360, {55, 7263, 4635, 2530, 28130, 3033, 23830, 3651}},
      {12960, {0, 14567, 24965}},
      {32399, {32363, 19177, 20023}},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(ChecksOf(tc.bit), Sorted(tc.checks)) << "information bit " << tc.bit;
    std::vector<int32_t> walked;
    code->ForEachInformationEdge([&](int32_t i, int32_t c) {
      if (i == tc.bit) walked.push_back(c);
    });
    EXPECT_EQ(walked, tc.checks) << "walk order of information bit " << tc.bit;
  }
  EXPECT_EQ(ChecksOf(kK), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(ChecksOf(kN - 1), (std::vector<int32_t>{32399}));
}

}  // namespace
