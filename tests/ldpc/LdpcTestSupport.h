#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "code/TLDPCBlockDecoder.h"

namespace ldpctest {

constexpr int32_t kN = 64800;
constexpr int32_t kK = 32400;
constexpr int32_t kM = kN - kK;

inline std::vector<int32_t> RandomInfo(uint32_t seed, int32_t k = kK) {
  std::mt19937 gen(seed);
  std::vector<int32_t> info(static_cast<size_t>(k));
  for (auto& b : info) b = static_cast<int32_t>(gen() & 1u);
  return info;
}

// Number of check nodes whose listed code bits have odd parity.
inline int32_t UnsatisfiedChecks(const TLDPCBlockDecoder& code, const int32_t* word) {
  int32_t bad = 0;
  for (int32_t c = 0; c < code.GetCodeLength() - code.GetDataLength(); ++c) {
    const int32_t* list = code.GetCheckNode(c);
    int32_t parity = 0;
    for (int32_t j = 1; j <= list[0]; ++j) parity ^= word[list[j]];
    bad += parity;
  }
  return bad;
}

// LLRs in the decoder's convention (positive favours 0) of the given magnitude.
inline std::vector<float> StrongLlrs(const std::vector<int32_t>& code, float magnitude) {
  std::vector<float> llr(code.size());
  for (size_t i = 0; i < code.size(); ++i) llr[i] = code[i] ? -magnitude : magnitude;
  return llr;
}

}  // namespace ldpctest
