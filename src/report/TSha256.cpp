/*
 * Computes SHA-256 incrementally. Update buffers bytes in the 64-byte Block, runs Compress on each
 * full block and counts all bytes in Bytes. Digest pads a copy of the object, so the stream itself
 * can go on. Compress reads 16 big-endian words, expands them to 64 and mixes them into State over
 * 64 rounds, one kRound constant per round.
 */
#include "report/TSha256.h"

#include <algorithm>

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t Rotate(uint32_t x, int n) {
  // Rotates right; `n` must lie in 1..31, because 0 would shift left by 32. The calls here use 2
  // to 25.
  return (x >> n) | (x << (32 - n));
}

}  // namespace

void TSha256::Compress(const uint8_t* block) {
  uint32_t w[64];
  for (int t = 0; t < 16; ++t)
    w[t] = uint32_t{block[4 * t]} << 24 | uint32_t{block[4 * t + 1]} << 16 |
           uint32_t{block[4 * t + 2]} << 8 | uint32_t{block[4 * t + 3]};
  for (int t = 16; t < 64; ++t) {
    const uint32_t s0 = Rotate(w[t - 15], 7) ^ Rotate(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const uint32_t s1 = Rotate(w[t - 2], 17) ^ Rotate(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  uint32_t a = State[0], b = State[1], c = State[2], d = State[3];
  uint32_t e = State[4], f = State[5], g = State[6], h = State[7];
  for (int t = 0; t < 64; ++t) {
    const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) +
                        kRound[t] + w[t];
    const uint32_t t2 =
        (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  State[0] += a;
  State[1] += b;
  State[2] += c;
  State[3] += d;
  State[4] += e;
  State[5] += f;
  State[6] += g;
  State[7] += h;
}

void TSha256::Update(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t size = bytes.size();
  // `used` counts the bytes already waiting in Block. Example: after 70 bytes, used is 6; an
  // Update of 100 bytes takes 58 to fill the block, compresses it, and leaves 42 bytes to copy.
  size_t used = static_cast<size_t>(Bytes % 64);
  Bytes += size;
  if (used > 0) {
    const size_t take = std::min(size, 64 - used);
    std::copy(data, data + take, Block.begin() + static_cast<ptrdiff_t>(used));
    data += take;
    size -= take;
    // When the block is still short of 64 bytes, everything given is buffered and nothing is
    // compressed.
    if (used + take < 64) return;
    Compress(Block.data());
  }
  for (; size >= 64; data += 64, size -= 64) Compress(data);
  // The remaining bytes, always fewer than 64, go to the start of Block.
  std::copy(data, data + size, Block.begin());
}

TSha256::TDigest TSha256::Digest() const {
  TSha256 last = *this;
  const uint64_t bits = Bytes * 8;
  const size_t used = static_cast<size_t>(Bytes % 64);
  // A 1 bit, zeros up to 56 bytes of a block, then the length in bits, big-endian.
  char padding[72] = {static_cast<char>(0x80)};
  // The padding always ends a block. Example: used 10 gives 46 zero bytes and 54 bytes of padding,
  // for 64 in all; used 60 gives 60 and 68, for 128. The largest case is used 56, which needs
  // zeros + 8 = 72 bytes, the size of `padding`.
  const size_t zeros = (used < 56 ? 56 - used : 120 - used);
  for (int i = 0; i < 8; ++i) padding[zeros + i] = static_cast<char>(bits >> (56 - 8 * i));
  // The padding goes into the copy, so this object's Block and Bytes are left unchanged.
  last.Update(std::string_view(padding, zeros + 8));
  TDigest digest;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<uint8_t>(last.State[i] >> (24 - 8 * j));
  return digest;
}

std::string TSha256::Hex(const TDigest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) {
    // The high nibble comes first.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}
