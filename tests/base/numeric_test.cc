#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/bit_coding.h"
#include "base/bytes.h"
#include "base/fast_log.h"
#include "base/hash.h"
#include "base/random.h"

namespace base {
namespace {

TEST(SaturatingCast, TruncatesClampsAndMapsNanToZero) {
  EXPECT_EQ(SaturatingCast<int32_t>(-2.9f), -2);
  EXPECT_EQ(SaturatingCast<int32_t>(2147483648.0f), INT32_MAX);
  EXPECT_EQ(SaturatingCast<int32_t>(-INFINITY), INT32_MIN);
  EXPECT_EQ(SaturatingCast<int32_t>(NAN), 0);
  EXPECT_EQ(SaturatingCast<uint32_t>(-3.0), 0);
  EXPECT_EQ(SaturatingCast<int64_t>(0x1p63), INT64_MAX);
}

TEST(ShiftedProduct, KeepsTheBitsOfTheFullProduct) {
  struct Case {
    int64_t a, b;
    int shift;
    int64_t product;
  };
  const Case cases[] = {
      {int64_t{1} << 40, int64_t{1} << 30, 49, int64_t{1} << 21},
      {-1, 1, 1, -1},  // an arithmetic shift rounds down
      {-3, 5, 2, -4},
      {INT64_MAX, INT64_MAX, 63, INT64_MAX - 1},
      {INT64_MIN, INT64_MIN, 63, INT64_MIN},  // 2^63 does not fit and wraps
      {INT64_MIN, INT64_MAX, 63, INT64_MIN + 1},
      {0x123456789ABCDEF, -0x0FEDCBA987654321, 32, -0x0AD77D7422236D89},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShiftedProductIn64Bits(c.a, c.b, c.shift), c.product) << c.a << " * " << c.b;
    EXPECT_EQ(ShiftedProduct(c.a, c.b, c.shift), c.product) << c.a << " * " << c.b;
  }
#ifdef __SIZEOF_INT128__
  std::mt19937_64 random(7);
  for (int i = 0; i < 10000; ++i) {
    // Operands of every size, so that the partial products carry in every way.
    const auto a = static_cast<int64_t>(random()) >> (random() % 64);
    const auto b = static_cast<int64_t>(random()) >> (random() % 64);
    const int shift = 1 + static_cast<int>(random() % 63);
    const auto wide = static_cast<int64_t>((static_cast<__int128>(a) * b) >> shift);
    ASSERT_EQ(ShiftedProductIn64Bits(a, b, shift), wide) << a << " * " << b << " >> " << shift;
  }
#endif
}

TEST(ByteReader, ARefusedReadChangesNothing) {
  ByteReader reader(std::string_view("\x01\x02\x03\x04\x05"));
  uint32_t word;
  std::vector<uint32_t> words;
  ASSERT_TRUE(reader.Skip(1));
  EXPECT_FALSE(reader.ReadVector(-1, &words));
  EXPECT_FALSE(reader.ReadVector(uint64_t{1} << 62, &words));
  EXPECT_FALSE(reader.Skip(5));
  ASSERT_TRUE(reader.Read(&word));
  EXPECT_EQ(word, 0x05040302);
  EXPECT_FALSE(reader.Read(&word));
}

TEST(MTRandom, GivesThePublishedSequence) {
  const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  MTRandom from_key(key, 4);
  MTRandom from_text(std::string_view("\x23\1\0\0\x34\2\0\0\x45\3\0\0\x56\4", 14));
  EXPECT_EQ(from_key.Rand32(), 1067595299);
  EXPECT_EQ(from_text.Rand32(), 1067595299);
}

TEST(MTRandom, AfterReseedingAgreesWithTheStandardEngineInTheSameState) {
  std::stringstream state;
  uint32_t word = 42;
  for (uint32_t i = 1; i <= 624; word = i++ + 1664525 * (word ^ word >> 30)) state << word << ' ';
  state << 624;
  std::mt19937 standard;
  state >> standard;
  MTRandom random("anything");
  random.Reseed(42);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(random.Rand32(), standard());
}

TEST(MTRandom, DerivesSmallerValuesFromWholeWords) {
  MTRandom random("seed");
  const auto words = random.Clone();
  EXPECT_EQ(LoadLittleEndian<uint32_t>(random.RandString(4).data()), words->Rand32());
  EXPECT_EQ(random.Uniform(8), words->Rand32() & 7);
  EXPECT_EQ(random.Uniform(1000), words->Rand32() % 1000);
  EXPECT_EQ(random.RandFloat(), (words->Rand32() & 0x7FFFFF) * 0x1p-23f);
  EXPECT_EQ(random.RandDouble(), (words->Rand64() << 12 >> 12) * 0x1p-52);
  // A modulo draw takes one word even when there is nothing to draw from.
  EXPECT_EQ(random.ModuloDraw(0), 0u);
  words->Rand32();
  EXPECT_EQ(random.ModuloDraw(1000), words->Rand32() % 1000);
  EXPECT_EQ(random.Uniform(0), 0);
  words->Rand32();
  EXPECT_EQ(random.Rand32(), words->Rand32());
}

TEST(BitCoding, WritesGammaCodesFromTheLowestBitUp) {
  BitEncoder encoder;
  for (uint32_t value : {1, 2, 5}) encoder.PutGamma(value);  // 0, 100, 11010
  encoder.Align(/*pad_bit=*/true);
  EXPECT_EQ(encoder.bytes(), "\xB2\xFE");
}

TEST(BitCoding, ReadsBackSmallAndLargeGammaCodes) {
  BitEncoder encoder;
  for (uint32_t value = 1; value < 600; ++value) encoder.PutGamma(value);
  encoder.PutGamma(UINT32_MAX);
  encoder.Align(/*pad_bit=*/true);
  BitDecoder decoder(encoder.bytes());
  uint32_t read;
  for (uint32_t value = 1; value < 600; ++value) {
    ASSERT_TRUE(decoder.GetGamma(&read) && read == value) << value;
  }
  EXPECT_TRUE(decoder.GetGamma(&read) && read == UINT32_MAX);
  EXPECT_FALSE(decoder.GetGamma(&read));
}

TEST(Hash, SeededHashHasItsKnownValues) {
  EXPECT_EQ(HashString32("abc"), 0x05664a1e);
  EXPECT_EQ(HashBytes32("", 77), 77);
}

// The fingerprint's halves are the seeded hash under two seeds; the map hash flips two bits.
TEST(Hash, FingerprintAndMapHashAreBuiltFromTheOtherHashes) {
  for (const std::string& text :
       std::vector<std::string>{"", "a", "frame 0017", std::string(100, 'x')}) {
    EXPECT_EQ(Fingerprint(text), uint64_t{HashBytes32(text, 2748)} << 32 | HashBytes32(text, 3567))
        << text;
    EXPECT_GT(Fingerprint(text), 1u) << text;
    EXPECT_EQ(HashForMap(text), Hash32(text) ^ 0x30) << text;
  }
}

TEST(Hash, EveryByteAtEveryLengthCounts) {
  std::set<uint32_t> hashes;
  size_t texts = 0;
  for (size_t length = 1; length <= 64; ++length) {
    for (size_t changed = 0; changed < length; ++changed, ++texts) {
      std::string text(length, 'a');
      text[changed] = '\xC3';
      hashes.insert(Hash32(text));
    }
  }
  EXPECT_EQ(hashes.size(), texts);
}

TEST(FastLog, StaysWithinTheErrorOfItsInterpolation) {
  EXPECT_EQ(FastLog2(1.5), std::log2(1.5));
  EXPECT_EQ(FastLog2(0), -1023);
  EXPECT_EQ(FastExp2(1), 2);
  for (double y = -1022; y < 1023; y += 0.3711) {
    ASSERT_NEAR(FastLog2(std::exp2(y)), y, 0x1p-16);
    ASSERT_NEAR(FastExp2(y) / std::exp2(y), 1, 0x1p-17);
  }
}

}  // namespace
}  // namespace base
