#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "report/TSha256.h"

namespace {

struct TVector {
  const char* Name;
  std::string Message;
  const char* Digest;
};

void PrintTo(const TVector& v, std::ostream* os) {
  *os << v.Name;
}

// The examples of FIPS 180-2 (appendix B) and the empty message; the two-block messages cross the
// padding's edge cases (a length that leaves no room for the 64-bit length in the last block).
const TVector kVectors[] = {
    {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"FiftySixBytes", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"HundredTwelveBytes",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
     "qrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"MillionA", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

class Sha256Of : public testing::TestWithParam<TVector> {};

// The digest does not depend on how the message is cut into pieces, and a digest taken midway
// leaves the stream going on.
TEST_P(Sha256Of, GivesTheStandardDigestWhateverThePieces) {
  const TVector& v = GetParam();
  for (const size_t piece :
       {size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{65}, v.Message.size()}) {
    if (piece == 0) continue;
    TSha256 sha;
    for (size_t at = 0; at < v.Message.size(); at += piece) {
      sha.Update(std::string_view(v.Message).substr(at, piece));
      if (at == piece) sha.Digest();
    }
    EXPECT_EQ(TSha256::Hex(sha.Digest()), v.Digest) << "pieces of " << piece << " bytes";
    EXPECT_EQ(sha.Length(), v.Message.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Fips180, Sha256Of, testing::ValuesIn(kVectors),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
