/*
 * Pins the AWGN BPSK channel down bit for bit. It checks exact LLRs and scaled outputs at fixed
 * seeds and Es/N0, and the noise level each Es/N0 gives. It checks when the noise restarts and
 * when a new seed applies, counts of zero or less, and block calls against bit-by-bit calls. It
 * ends with the parameter text in Windows-1251. MakeChannel and TransmitBits set up a seeded
 * channel and send bits through it.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "channel/CChannelAWGN_BPSK.h"

namespace {

// Five bits shared by both golden tests at seed 0 and 0 dB.
constexpr std::array<int32_t, 5> kBits = {1, 0, 1, 1, 0};

std::unique_ptr<CChannel> MakeChannel(int32_t seed, float esN0) {
  std::unique_ptr<CChannel> channel = std::make_unique<CChannelAWGN_BPSK>();
  // The seed is set before SetEsN0 because a new seed takes effect only when SetEsN0 or Init
  // restarts the noise (see NewSeedTakesEffectAtNextInit).
  channel->SetSeed(seed);
  // A false return records a failure, but the channel is still handed back so the test goes on.
  EXPECT_TRUE(channel->SetEsN0(esN0));
  return channel;
}

std::vector<float> TransmitBits(CChannel& channel, const std::vector<int32_t>& bits) {
  // Sized to the bit count before the call, one output value per input bit.
  std::vector<float> llr(bits.size());
  channel.Transmit(bits.data(), llr.data(), static_cast<int32_t>(bits.size()));
  return llr;
}

TEST(CChannelAWGN_BPSK, ConstructedChannelHasZeroState) {
  const CChannelAWGN_BPSK channel;
  EXPECT_EQ(channel.GetSigma(), 0.0f);
  EXPECT_EQ(channel.GetLlrScale(), 0.0f);
  EXPECT_EQ(channel.GetEsN0(), 0.0f);
  EXPECT_EQ(channel.GetSeed(), 0);
}

struct NoiseLevelCase {
  const char* name;
  float esN0;
  float sigma;
  float llrScale;
};

class ChannelNoiseLevel : public testing::TestWithParam<NoiseLevelCase> {};

TEST_P(ChannelNoiseLevel, SigmaAndLlrScaleFollowEsN0) {
  const NoiseLevelCase& c = GetParam();
  const std::unique_ptr<CChannel> channel = MakeChannel(0, c.esN0);
  EXPECT_EQ(channel->GetSigma(), c.sigma);
  EXPECT_EQ(channel->GetLlrScale(), c.llrScale);
}

// The 0 and 10 dB rows fit sigma = sqrt(1 / (2 * 10^(EsN0/10))) and an LLR scale of 2 / sigma². At
// 0 dB sigma² is 0.5, giving 0.7071 and 4; at 10 dB it is 0.05, giving 0.2236 and 40. EXPECT_EQ
// makes every bit count.
INSTANTIATE_TEST_SUITE_P(
    Points, ChannelNoiseLevel,
    testing::Values(NoiseLevelCase{"ZeroDb", 0.0f, 0.70710677f, 4.0f},
                    NoiseLevelCase{"TenDb", 10.0f, 0.2236068f, 40.0f},
                    NoiseLevelCase{"MinusThreeDb", -3.0f, 0x1.ff64aap-1f, 0x1.009b9cp+1f}),
    [](const testing::TestParamInfo<NoiseLevelCase>& info) { return info.param.name; });

TEST(CChannelAWGN_BPSK, TransmitGoldenLlrsAtSeedZeroAndZeroDb) {
  // The exact float values come first; the four-decimal readings below give a second check, to
  // within 5e-5.
  const std::array<float, 5> exact = {-0x1.058a3ep-5f, -0x1.200a8cp+2f, 0x1.5d5168p+2f,
                                      0x1.0ebca8p+2f, -0x1.62e970p+2f};
  const std::array<double, 5> printed = {-0.0319, -4.5006, 5.4581, 4.2303, -5.5455};
  const std::unique_ptr<CChannel> channel = MakeChannel(0, 0.0f);
  std::array<float, 5> llr{};
  channel->Transmit(kBits.data(), llr.data(), 5);
  for (size_t i = 0; i < llr.size(); ++i) {
    EXPECT_EQ(llr[i], exact[i]) << "bit " << i;
    EXPECT_NEAR(llr[i], printed[i], 5e-5) << "bit " << i;
  }
}

TEST(CChannelAWGN_BPSK, TransmitScaledGoldenValuesAtSeedZeroAndZeroDb) {
  const std::array<float, 5> exact = {-0x1.c9b1eap-3f, -0x1.f81276p+4f, 0x1.31a73ap+5f,
                                      0x1.d9ca26p+4f, -0x1.368c42p+5f};
  const std::array<double, 5> printed = {-0.2235, -31.5045, 38.2067, 29.6119, -38.8185};
  // A fresh channel with the same seed and Es/N0 as the test above, so its noise starts from the
  // same point.
  const std::unique_ptr<CChannel> channel = MakeChannel(0, 0.0f);
  std::array<float, 5> out{};
  channel->TransmitScaled(kBits.data(), out.data(), 5);
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i], exact[i]) << "bit " << i;
    EXPECT_NEAR(out[i], printed[i], 5e-5) << "bit " << i;
  }
}

// At 2.5 dB the LLR scale is not a power of two, so the rounding points of the received value
// and of the two divisions by Sigma show in the last bits.
TEST(CChannelAWGN_BPSK, GoldenValuesAtSeed99And2Point5Db) {
  const std::vector<int32_t> bits = {0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0};
  const std::vector<float> llr = {
      -0x1.8760dep+2f, 0x1.495ce6p+3f,  -0x1.1cd81cp+1f, -0x1.24f090p+3f,
      0x1.a5036cp+2f,  -0x1.75c256p+2f, -0x1.e34f82p+2f, 0x1.29b492p+3f,
      0x1.e22df8p+2f,  0x1.e75dd4p+2f,  -0x1.423570p+2f, 0x1.32ac82p+3f,
      -0x1.18defap+3f, -0x1.5d2a88p+3f, 0x1.4e4458p+3f,  -0x1.657328p+3f};
  const std::vector<float> scaled = {
      -0x1.5674c2p+5f, 0x1.203148p+6f,  -0x1.f27a32p+3f, -0x1.00527ep+6f,
      0x1.7062fep+5f,  -0x1.470a0cp+5f, -0x1.a6e590p+5f, 0x1.047e00p+6f,
      0x1.a5e838p+5f,  0x1.aa7218p+5f,  -0x1.19eec2p+5f, 0x1.0c56f2p+6f,
      -0x1.eb8636p+5f, -0x1.318536p+6f, 0x1.247bccp+6f,  -0x1.38c4c2p+6f};
  const std::unique_ptr<CChannel> channel = MakeChannel(99, 2.5f);
  EXPECT_EQ(TransmitBits(*channel, bits), llr);

  // Init restarts the noise, so TransmitScaled sees the same deviates as the Transmit above rather
  // than the ones after them.
  channel->Init();
  std::vector<float> out(bits.size());
  channel->TransmitScaled(bits.data(), out.data(), static_cast<int32_t>(bits.size()));
  EXPECT_EQ(out, scaled);
}

TEST(CChannelAWGN_BPSK, EveryInitRestartsTheNoise) {
  const std::vector<int32_t> bits(100, 1);
  const std::unique_ptr<CChannel> channel = MakeChannel(5, 1.0f);
  const std::vector<float> first = TransmitBits(*channel, bits);
  // The second call carries on the noise stream, so the same bits come out different.
  EXPECT_NE(TransmitBits(*channel, bits), first);

  // SetEsN0 restarts the noise just as Init does, even when Es/N0 is unchanged.
  channel->SetEsN0(1.0f);
  EXPECT_EQ(TransmitBits(*channel, bits), first);
  channel->Init();
  EXPECT_EQ(TransmitBits(*channel, bits), first);
}

TEST(CChannelAWGN_BPSK, NewSeedTakesEffectAtNextInit) {
  const std::vector<int32_t> bits(50, 0);
  const std::unique_ptr<CChannel> reference = MakeChannel(5, 1.0f);
  const std::vector<float> seedFive = TransmitBits(*reference, bits);

  const std::unique_ptr<CChannel> channel = MakeChannel(5, 1.0f);
  // With no restart yet, the seed-5 stream goes on, so this first call still matches seed 5.
  channel->SetSeed(6);
  EXPECT_EQ(TransmitBits(*channel, bits), seedFive);
  // Only this restart picks up seed 6.
  channel->SetEsN0(1.0f);
  EXPECT_NE(TransmitBits(*channel, bits), seedFive);
}

TEST(CChannelAWGN_BPSK, SeedsSharingLow21BitsGiveSameNoise) {
  const std::vector<int32_t> bits(50, 1);
  const std::unique_ptr<CChannel> a = MakeChannel(-1, 0.0f);
  // 2097151 is 2^21 - 1; in two's complement -1 has the same low 21 bits, all ones, so both seeds
  // give the same noise.
  const std::unique_ptr<CChannel> b = MakeChannel(2097151, 0.0f);
  EXPECT_EQ(TransmitBits(*a, bits), TransmitBits(*b, bits));
}

TEST(CChannelAWGN_BPSK, CountZeroDrawsAndWritesNothing) {
  const std::vector<int32_t> bits = {1, 0, 1};
  const std::unique_ptr<CChannel> fresh = MakeChannel(3, 0.0f);
  const std::vector<float> expected = TransmitBits(*fresh, bits);

  const std::unique_ptr<CChannel> channel = MakeChannel(3, 0.0f);
  std::array<float, 3> untouched = {7.0f, 7.0f, 7.0f};
  channel->Transmit(bits.data(), untouched.data(), 0);
  channel->TransmitScaled(bits.data(), untouched.data(), 0);
  // A count of zero or below writes nothing and draws no noise, so the next call below still
  // matches a fresh channel's first call.
  channel->Transmit(bits.data(), untouched.data(), -4);
  EXPECT_EQ(untouched, (std::array<float, 3>{7.0f, 7.0f, 7.0f}));
  EXPECT_EQ(TransmitBits(*channel, bits), expected);
}

// A whole block in one call draws its noise many deviates at a time; bit by bit, one Gauss call
// per bit. Both must give the same values bit for bit and leave the noise where the next call
// (TransmitScaled after Transmit) goes on alike.
TEST(CChannelAWGN_BPSK, BlockCallsEqualBitByBitCalls) {
  // The counts 1, 7 and 5000 are not round, so the block calls also end partway through however
  // many deviates the block path draws at a time.
  constexpr int32_t kCodeBits = 64800;
  std::vector<int32_t> bits(kCodeBits);
  for (int32_t i = 0; i < kCodeBits; ++i) {
    // i*7 has the parity of i, and i/3 flips every third index, so the bits do not simply
    // alternate.
    bits[i] = (i * 7 + i / 3) & 1;
  }
  // Comparing bit patterns rather than floats tells -0.0 from 0.0 and lets equal NaNs compare
  // equal.
  const auto asBits = [](const std::vector<float>& values) {
    std::vector<uint32_t> patterns;
    for (const float value : values) patterns.push_back(std::bit_cast<uint32_t>(value));
    return patterns;
  };
  for (const int32_t seed : {0, 12345, -1}) {
    for (const int32_t count : {1, 7, 5000, kCodeBits}) {
      const std::unique_ptr<CChannel> block = MakeChannel(seed, 1.5f);
      const std::unique_ptr<CChannel> bitByBit = MakeChannel(seed, 1.5f);
      std::vector<float> llr(count), scaled(count), llrOne(count), scaledOne(count);
      block->Transmit(bits.data(), llr.data(), count);
      block->TransmitScaled(bits.data(), scaled.data(), count);
      // One bit per call, with every Transmit before every TransmitScaled, in the same order as
      // the block channel's two calls.
      for (int32_t i = 0; i < count; ++i) bitByBit->Transmit(&bits[i], &llrOne[i], 1);
      for (int32_t i = 0; i < count; ++i) bitByBit->TransmitScaled(&bits[i], &scaledOne[i], 1);
      EXPECT_EQ(asBits(llr), asBits(llrOne)) << "seed " << seed << ", " << count << " bits";
      EXPECT_EQ(asBits(scaled), asBits(scaledOne)) << "seed " << seed << ", " << count << " bits";
    }
  }
}

// Windows-1251 bytes of a text written in UTF-8, for the Cyrillic letters A..ya used here.
std::string ToCp1251(const std::string& utf8) {
  // The input must be ASCII or two-byte sequences for U+0410 to U+044F, which map one to one onto
  // bytes 0xC0 to 0xFF. For example, lead 0xD0 and trail 0x9F give U+041F and then the byte 0xCF.
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      continue;
    }
    const auto trail = static_cast<unsigned char>(utf8[++i]);
    const int codePoint = ((lead & 0x1F) << 6) | (trail & 0x3F);
    out += static_cast<char>(0xC0 + (codePoint - 0x410));
  }
  return out;
}

std::string PrintedBy(CChannel& channel) {
  // std::tmpfile opens in binary update mode, so no newline is translated and ftell after the
  // write gives the byte count.
  FILE* stream = std::tmpfile();
  EXPECT_NE(stream, nullptr);
  channel.PrintParams(stream);
  std::string text(static_cast<size_t>(std::ftell(stream)), '\0');
  // After PrintParams the position is at the end, so it must go back to the start before reading.
  std::rewind(stream);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), stream), text.size());
  std::fclose(stream);
  return text;
}

TEST(CChannelAWGN_BPSK, PrintParamsWritesWindows1251Lines) {
  // -2.0103 must print rounded to two decimals as -2.01, and the negative seed must print as
  // kst=-17.
  const std::unique_ptr<CChannel> channel = MakeChannel(-17, -2.0103f);
  const std::string expected = ToCp1251(
      "\nПараметры канала связи:\n"
      "Отношение сигнал/шум: EsN0= -2.01 дБ\n"
      "Инициализация датчика случайных чисел: kst=-17\n"
      "Канал с аддитивным белым гауссовским шумом и двоичной фазовой модуляцией\n");
  const std::string printed = PrintedBy(*channel);
  EXPECT_EQ(printed, expected);
  // Checks the bytes right after the leading newline directly, not through ToCp1251.
  EXPECT_EQ(printed.substr(1, 3), "\xCF\xE0\xF0");
}

}  // namespace
