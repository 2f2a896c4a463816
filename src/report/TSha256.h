#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4) of a byte stream fed in pieces of any size: the hash that ties a resume
// record to the bytes of its result file.
class TSha256 {
 public:
  using TDigest = std::array<uint8_t, 32>;

  void Update(std::string_view bytes);
  // The digest of every byte fed so far; the stream may go on afterwards.
  TDigest Digest() const;
  // Bytes fed so far.
  uint64_t Length() const { return Bytes; }

  // The digest as 64 lowercase hexadecimal digits.
  static std::string Hex(const TDigest& digest);

 private:
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> State{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<uint8_t, 64> Block{};
  uint64_t Bytes = 0;
};
