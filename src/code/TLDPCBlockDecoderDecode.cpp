// Log-domain sum-product decoding (flooding schedule) and its check-node arithmetic.
#include "checknode/CheckNodeArithmetic.h"
#include "code/TLDPCBlockDecoder.h"

namespace {

// Zero counts as negative.
inline int32_t Sign(float y) {
  return checknode::IsPositive(y) ? 1 : -1;
}

}  // namespace

double TLDPCBlockDecoder::Phi(float x) {
  return checknode::Phi(x);
}

float TLDPCBlockDecoder::AddPhi(float sum, float value) {
  return checknode::AddPhi(sum, value);
}

float TLDPCBlockDecoder::SubtractPhi(float total, float value) {
  return checknode::SubtractPhi(total, value);
}

// Starts from the channel LLRs with all messages zero, so the first check pass sees each t equal
// to its LLR. Each iteration forms check sums, rebuilds the posteriors from the LLRs plus the new
// messages, takes hard decisions and stops once every check is satisfied.
void TLDPCBlockDecoder::Decode(int32_t* out, const float* llr) {
  const int32_t n = CodeLength;
  const int32_t m = CodeLength - DataLength;
  for (int32_t i = 0; i < n; ++i) Posterior[i] = llr[i];
  for (int32_t c = 0; c < m; ++c)
    for (int32_t j = 1; j <= CheckNodes[c][0]; ++j) CheckMessages[c][j] = 0.0f;

  // With Iterations at 0 no pass runs, and out gets the hard bits of the previous decode, or
  // zeros.
  for (int32_t iteration = 0; iteration < Iterations; ++iteration) {
    CheckPass();
    for (int32_t i = 0; i < n; ++i) {
      // MessageUpdate must form t from the posteriors CheckPass used; this copy keeps them while
      // Posterior is rebuilt.
      PrevPosterior[i] = Posterior[i];
      Posterior[i] = llr[i];
    }
    MessageUpdate();
    // A negative LLR decides 1; an LLR of exactly 0 decides 0.
    for (int32_t i = 0; i < n; ++i) HardBits[i] = Posterior[i] < 0.0f ? 1 : 0;
    if (SyndromeIsZero()) break;
  }
  // The code is systematic, so the first K bits are the data.
  for (int32_t k = 0; k < DataLength; ++k) out[k] = HardBits[k];
}

void TLDPCBlockDecoder::CheckPass() {
  const int32_t m = CodeLength - DataLength;
  for (int32_t c = 0; c < m; ++c) {
    const int32_t* list = CheckNodes[c];
    const float* messages = CheckMessages[c];
    if (Posterior[list[1]] == 0.0f) {
      CheckSums[c] = 0.0f;
      continue;
    }
    float t = Posterior[list[1]] - messages[1];
    int32_t s = Sign(t);
    float sum = static_cast<float>(Phi(t));
    for (int32_t j = 2; j <= list[0]; ++j) {
      t = Posterior[list[j]] - messages[j];
      s *= Sign(t);
      sum = AddPhi(sum, t);
    }
    // s is the product of the edge signs, with zero counting as negative.
    CheckSums[c] = s > 0 ? sum : -sum;
  }
}

void TLDPCBlockDecoder::MessageUpdate() {
  const int32_t m = CodeLength - DataLength;
  for (int32_t c = 0; c < m; ++c) {
    const int32_t* list = CheckNodes[c];
    float* messages = CheckMessages[c];
    const float total = CheckSums[c];
    const int32_t a = Sign(total);
    for (int32_t j = 1; j <= list[0]; ++j) {
      const int32_t v = list[j];
      const float t = PrevPosterior[v] - messages[j];
      // SubtractPhi takes this edge's own term out of the check's sum before Phi maps the rest
      // back to a magnitude.
      const float magnitude = static_cast<float>(Phi(SubtractPhi(total, t)));
      messages[j] = a * Sign(t) > 0 ? magnitude : -magnitude;
      Posterior[v] = Posterior[v] + messages[j];
    }
  }
}

// Recomputes the parity checks of the hard bits: check 0 starts from parity bit k, check c from
// parity bits k + c - 1 and k + c, then each information edge is XORed in.
bool TLDPCBlockDecoder::SyndromeIsZero() {
  const int32_t k = DataLength;
  const int32_t m = CodeLength - DataLength;
  Syndrome[0] = HardBits[k];
  for (int32_t i = 1; i < m; ++i) Syndrome[i] = HardBits[k + i - 1] ^ HardBits[k + i];
  ForEachInformationEdge([this](int32_t i, int32_t c) { Syndrome[c] ^= HardBits[i]; });
  for (int32_t c = 0; c < m; ++c)
    if (Syndrome[c] == 1) return false;
  return true;
}
