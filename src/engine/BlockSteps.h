#pragma once

#include <cstdint>

#include "channel/CChannel.h"
#include "code/TLDPCBlockDecoder.h"
#include "random/TRand15.h"

// The steps of one block that the sequential loop and every worker share.

// K information bits: bit i is 1 when the generator's value v gives v / 32767 > 0.5 (in double
// precision), that is from v = 16384 on.
inline void DrawInformationBits(TRand15& rand15, int32_t* bits, int32_t k) {
  for (int32_t i = 0; i < k; ++i) bits[i] = rand15.Next() / 32767.0 > 0.5 ? 1 : 0;
}

// Negates the channel's LLRs in place, so that positive favours bit 0 as the decoder expects,
// and returns the number of hard decisions (1 when the negated value is below 0) that differ
// from the code bits.
inline int32_t NegateAndCountChannelErrors(float* llrs, const int32_t* codeBits, int32_t n) {
  int32_t errors = 0;
  for (int32_t i = 0; i < n; ++i) {
    llrs[i] = -llrs[i];
    errors += (llrs[i] < 0.0f ? 1 : 0) != codeBits[i];
  }
  return errors;
}

// Makes one block as the run makes it, from the generator and the channel where they stand: the
// information bits into `info`, the codeword into `word`, the LLRs as the decoder takes them into
// `llrs`. Returns the channel bit errors.
inline int32_t MakeBlock(TRand15& rand15, const TLDPCBlockDecoder& code, CChannel& channel,
                         int32_t* info, int32_t* word, float* llrs) {
  DrawInformationBits(rand15, info, code.GetDataLength());
  code.Encode(info, word);
  channel.Transmit(word, llrs, code.GetCodeLength());
  return NegateAndCountChannelErrors(llrs, word, code.GetCodeLength());
}

inline int32_t CountBitErrors(const int32_t* decoded, const int32_t* info, int32_t k) {
  int32_t errors = 0;
  for (int32_t i = 0; i < k; ++i) errors += decoded[i] != info[i];
  return errors;
}
