/*
 * Builds a DVB-S2 LDPC code from its address table. The constructor checks the table against the
 * capacities, copies it into fixed-width rows, allocates one list and message array per check
 * node, and fills each list with information bits, then accumulator parity bits.
 * ForEachInformationEdge drives graph building, encoding and the syndrome alike. The decoder's
 * buffers are owned here and freed in the destructor.
 */
#include "code/TLDPCBlockDecoder.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Refuse(const TDvbS2Code& code, const char* what) {
  throw std::invalid_argument("DVB-S2 code " + code.Name() + ": " + what);
}

}  // namespace

TLDPCBlockDecoder::TLDPCBlockDecoder(const TDvbS2Code& code) {
  CodeLength = code.CodeLength;
  DataLength = code.DataLength;
  Iterations = 50;
  const int32_t m = CodeLength - DataLength;
  if (DataLength <= 0 || m <= 0 || DataLength % kGroupSize != 0 || m % kGroupSize != 0 ||
      m > kMaxCheckNodes)
    Refuse(code, "N and K must be positive multiples of 360 with N - K at most 100000");
  // For rate 1/2 with the normal frame, m = 32400 and Q = 90.
  Q = m / kGroupSize;
  const int32_t rows = DataLength / kGroupSize;
  CodeTable.assign(static_cast<size_t>(rows) * kTableColumns, 0);
  size_t at = 0;
  for (int32_t r = 0; r < rows; ++r) {
    // A row's count must be 1 to 13, and the whole row must lie inside the table.
    if (at >= code.Table.size() || code.Table[at] < 1 || code.Table[at] >= kTableColumns ||
        at + 1 + static_cast<size_t>(code.Table[at]) > code.Table.size())
      Refuse(code, "the address table has too few rows or a row of a wrong length");
    for (int32_t a = 0; a <= code.Table[at]; ++a) {
      const int32_t value = code.Table[at + static_cast<size_t>(a)];
      if (a > 0 && (value < 0 || value >= m))
        Refuse(code, "an address lies outside 0 .. N - K - 1");
      CodeTable[static_cast<size_t>(r) * kTableColumns + static_cast<size_t>(a)] = value;
    }
    at += 1 + static_cast<size_t>(code.Table[at]);
  }
  if (at != code.Table.size()) Refuse(code, "the address table has too many rows");
  // Every list holds its information bits and at most two parity bits.
  std::vector<int32_t> degree(static_cast<size_t>(m), 2);
  ForEachInformationEdge([&degree](int32_t, int32_t c) { ++degree[static_cast<size_t>(c)]; });
  // A degree of 100 would leave no room, since element 0 of a list holds the degree.
  if (*std::max_element(degree.begin(), degree.end()) >= kListCapacity)
    Refuse(code, "a check node would have more than 99 code bits");

  const int32_t n = CodeLength;
  const int32_t k = DataLength;
  for (int32_t c = 0; c < m; ++c) {
    CheckNodes[c] = new int32_t[kListCapacity];
    CheckMessages[c] = new float[kListCapacity];
    CheckNodes[c][0] = 0;
  }
  CheckSums = new float[m];
  Syndrome = new int32_t[m];
  Posterior = new float[n];
  PrevPosterior = new float[n];
  // Zeros, so that a decode that runs no iteration before any other returns all-zero bits.
  HardBits = new int32_t[n]();

  // Information bits come first, in walk order, and parity bits last; the decoder's arithmetic
  // depends on this list order.
  ForEachInformationEdge([this](int32_t i, int32_t c) { AppendToCheck(c, i); });
  // Parity part: the accumulator's dual diagonal.
  AppendToCheck(0, k);
  // Check c gets parity bits k + c - 1 and k + c.
  for (int32_t c = 1; c < m; ++c) {
    AppendToCheck(c, k + c - 1);
    AppendToCheck(c, k + c);
  }
}

TLDPCBlockDecoder::~TLDPCBlockDecoder() {
  delete[] CheckSums;
  delete[] Syndrome;
  delete[] Posterior;
  delete[] PrevPosterior;
  for (int32_t c = 0; c < CodeLength - DataLength; ++c) {
    delete[] CheckNodes[c];
    delete[] CheckMessages[c];
  }
  delete[] HardBits;
}

// Has no bound check; the degree test in the constructor keeps every list within capacity.
void TLDPCBlockDecoder::AppendToCheck(int32_t c, int32_t bit) {
  int32_t* list = CheckNodes[c];
  list[0] += 1;
  list[list[0]] = bit;
}

void TLDPCBlockDecoder::Encode(const int32_t* info, int32_t* code) const {
  const int32_t k = DataLength;
  const int32_t m = CodeLength - DataLength;
  int32_t* parity = code + k;
  // Zeroed first because the parity bits are built by XOR.
  std::fill(code, code + CodeLength, 0);
  ForEachInformationEdge([&](int32_t i, int32_t c) { parity[c] ^= info[i]; });
  // The running XOR turns each check's information sum into the accumulator output. Sums 1, 0, 1
  // give parity 1, 1, 0, so parity bits c - 1 and c cancel check c's sum.
  for (int32_t c = 1; c < m; ++c) parity[c] ^= parity[c - 1];
  std::copy(info, info + k, code);
}
