#pragma once

#include <cstdint>
#include <vector>

#include "code/DvbS2Codes.h"

// One DVB-S2 LDPC code (rate 1/2 with the normal frame, N = 64800, K = 32400, unless another is
// named): its address table, the parity-check graph built from it, the systematic encoder and a
// log-domain sum-product decoder with a flooding schedule. One object decodes one block at a time.
class TLDPCBlockDecoder {
 public:
  static constexpr int32_t kMaxCheckNodes = 100000;
  static constexpr int32_t kListCapacity = 100;  // degree, then up to 99 code-bit indices
  // Columns of a row of CodeTable: the number of addresses, then up to 13 addresses.
  static constexpr int32_t kTableColumns = 14;

  TLDPCBlockDecoder() : TLDPCBlockDecoder(DefaultDvbS2Code()) {}
  // Throws std::invalid_argument for a code beyond the capacities above.
  explicit TLDPCBlockDecoder(const TDvbS2Code& code);
  virtual ~TLDPCBlockDecoder();
  TLDPCBlockDecoder(const TLDPCBlockDecoder&) = delete;
  TLDPCBlockDecoder& operator=(const TLDPCBlockDecoder&) = delete;

  int32_t GetCodeLength() const { return CodeLength; }
  int32_t GetDataLength() const { return DataLength; }
  int32_t GetIterations() const { return Iterations; }
  void SetIterations(int32_t iterations) { Iterations = iterations; }

  // The a-posteriori LLRs of the N code bits after the last Decode that ran an iteration.
  const float* GetPosterior() const { return Posterior; }

  // Adjacency list of check node c: element 0 is the degree d, elements 1..d the code bits.
  const int32_t* GetCheckNode(int32_t c) const { return CheckNodes[c]; }

  // Writes the N code bits of the K information bits `info` into `code` (distinct arrays).
  void Encode(const int32_t* info, int32_t* code) const;

  // Decodes N channel LLRs (positive favours bit 0) into K information bits. `llr` is only read.
  void Decode(int32_t* out, const float* llr);

  // The check-node arithmetic of CheckNodeArithmetic.h: Phi(x) = ln((e^|x| + 1) / (e^|x| - 1))
  // clamped to [2^-45, 32]; |sum| + Phi(value) and |total| - Phi(value), each rounded once.
  static double Phi(float x);
  static float AddPhi(float sum, float value);
  static float SubtractPhi(float total, float value);

  // Calls visit(i, c) for every edge between information bit i and check node c, i ascending,
  // each bit's checks in the order of its table row. Graph, encoder and syndrome share this walk.
  template <class Visit>
  void ForEachInformationEdge(Visit&& visit) const;

 private:
  int32_t CodeLength;
  int32_t DataLength;
  std::vector<int32_t> CodeTable;  // kTableColumns a row, unused elements 0
  int32_t* CheckNodes[kMaxCheckNodes] = {};
  float* CheckMessages[kMaxCheckNodes] = {};
  float* CheckSums = nullptr;
  int32_t Q;
  int32_t Iterations;
  float* Posterior = nullptr;
  float* PrevPosterior = nullptr;
  int32_t* HardBits = nullptr;
  int32_t* Syndrome = nullptr;

  void AppendToCheck(int32_t c, int32_t bit);
  void CheckPass();
  void MessageUpdate();
  bool SyndromeIsZero();
};

template <class Visit>
void TLDPCBlockDecoder::ForEachInformationEdge(Visit&& visit) const {
  const int32_t m = CodeLength - DataLength;
  for (int32_t i = 0; i < DataLength; ++i) {
    const int32_t* row = CodeTable.data() + i / kGroupSize * kTableColumns;
    const int32_t offset = (i % kGroupSize) * Q;
    for (int32_t a = 1; a <= row[0]; ++a) visit(i, (row[a] + offset) % m);
  }
}
