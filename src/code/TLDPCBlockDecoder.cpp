#include "code/TLDPCBlockDecoder.h"

#include <algorithm>

TLDPCBlockDecoder::TLDPCBlockDecoder() {
  CodeLength = 64800;
  DataLength = 32400;
  Iterations = 50;
  Q = (CodeLength - DataLength) / kGroupSize;
  for (int r = 0; r < kDVBS2Rate12Rows; ++r)
    for (int k = 0; k < kDVBS2TableColumns; ++k) CodeTable[r][k] = kDVBS2Rate12Table[r][k];

  const int32_t n = CodeLength;
  const int32_t k = DataLength;
  const int32_t m = n - k;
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

  ForEachInformationEdge([this](int32_t i, int32_t c) { AppendToCheck(c, i); });
  // Parity part: the accumulator's dual diagonal.
  AppendToCheck(0, k);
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

void TLDPCBlockDecoder::AppendToCheck(int32_t c, int32_t bit) {
  int32_t* list = CheckNodes[c];
  list[0] += 1;
  list[list[0]] = bit;
}

void TLDPCBlockDecoder::Encode(const int32_t* info, int32_t* code) const {
  const int32_t k = DataLength;
  const int32_t m = CodeLength - DataLength;
  int32_t* parity = code + k;
  std::fill(code, code + CodeLength, 0);
  ForEachInformationEdge([&](int32_t i, int32_t c) { parity[c] ^= info[i]; });
  for (int32_t c = 1; c < m; ++c) parity[c] ^= parity[c - 1];
  std::copy(info, info + k, code);
}
