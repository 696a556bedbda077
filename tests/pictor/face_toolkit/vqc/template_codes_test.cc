#include "pictor/face_toolkit/vqc/template_codes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "pictor/face_toolkit/evc/templates.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;

// A sealed advanced template of `values` 4-bit values with random data words.
std::vector<uint32_t> SealedAdvancedTemplate(int32_t values, uint32_t seed) {
  const int32_t words = vqc_kAdvHeaderWords + values / 8;
  std::vector<uint32_t> t(words, 0);
  t[vqc_kAdvSizeWord] = 4 * words;
  t[vqc_kAdvClassWord] = 4337680;
  t[vqc_kAdvFormatWord] = 7;
  t[vqc_kAdvScoreWord] = static_cast<uint32_t>(vqc_scoreWord(0.75f));
  t[vqc_kAdvValuesWord] = values;
  t[vqc_kAdvInvNormWord] = 0x3F800000;  // 1.0f
  std::mt19937 random(seed);
  for (int32_t i = vqc_kAdvHeaderWords; i < words; ++i) t[i] = random();
  vqc_checksumSetup(t.data(), words, vqc_kAdvChecksumWord);
  vqc_hammingSetup(t.data(), words, vqc_kAdvHammingWord, vqc_kAdvNegatedHammingWord);
  return t;
}

bool IsCodeWord(int32_t word) {
  return word == vqc_kAdvHammingWord || word == vqc_kAdvNegatedHammingWord;
}

vqc_HammingResult Check(const std::vector<uint32_t>& t) {
  return vqc_hammingTest(t.data(), static_cast<int32_t>(t.size()), vqc_kAdvHammingWord,
                         vqc_kAdvNegatedHammingWord);
}

vqc_HammingResult Correct(std::vector<uint32_t>& t) {
  return vqc_hammingCorrect(t.data(), static_cast<int32_t>(t.size()), vqc_kAdvHammingWord,
                            vqc_kAdvNegatedHammingWord);
}

TEST(TemplateCodes, RepairEverySingleFlipOutsideTheCodeWordsAndRefuseEveryDoubleFlip) {
  const std::vector<uint32_t> sealed = SealedAdvancedTemplate(64, 1);
  const int32_t bits = static_cast<int32_t>(sealed.size()) * 32;
  ASSERT_TRUE(evc_checksumOk(sealed.data()));
  EXPECT_EQ(Check(sealed), vqc_kHammingIntact);
  for (int32_t a = 0; a < bits; ++a) {
    if (IsCodeWord(a / 32)) continue;
    std::vector<uint32_t> damaged = sealed;
    damaged[a / 32] ^= 1u << (a % 32);
    ASSERT_EQ(Check(damaged), vqc_kHammingOneError) << "bit " << a;
    for (int32_t b = a + 1; b < bits; ++b) {
      if (IsCodeWord(b / 32)) continue;
      std::vector<uint32_t> twice = damaged;
      twice[b / 32] ^= 1u << (b % 32);
      ASSERT_EQ(Check(twice), vqc_kHammingUncorrectable) << "bits " << a << ", " << b;
      ASSERT_EQ(Correct(twice), vqc_kHammingUncorrectable);
      ASSERT_EQ(twice[b / 32] ^ (1u << (b % 32)), damaged[b / 32]) << "left as it was";
    }
    ASSERT_EQ(Correct(damaged), vqc_kHammingOneError);
    ASSERT_EQ(damaged, sealed) << "bit " << a;
  }
}

TEST(TemplateCodes, OneIntactCodeCopySuffices) {
  const std::vector<uint32_t> sealed = SealedAdvancedTemplate(16, 2);
  for (int32_t bit = 0; bit < 32; ++bit) {
    std::vector<uint32_t> damaged = sealed;
    damaged[vqc_kAdvHammingWord] ^= 1u << bit;
    EXPECT_EQ(Check(damaged), vqc_kHammingIntact) << bit;
    EXPECT_EQ(Correct(damaged), vqc_kHammingIntact);
    EXPECT_NE(damaged, sealed) << "the damaged copy stays";

    // A flip in the negated copy is seen through only when its parity tells it from the other.
    damaged = sealed;
    damaged[vqc_kAdvNegatedHammingWord] ^= 1u << bit;
    const uint32_t negated = 0u - damaged[vqc_kAdvNegatedHammingWord];
    const bool sameParity = __builtin_parity(negated) == __builtin_parity(sealed[4]);
    EXPECT_EQ(Check(damaged), sameParity ? vqc_kHammingUncorrectable : vqc_kHammingIntact) << bit;
  }
  // Both copies damaged alike.
  std::vector<uint32_t> both = sealed;
  both[vqc_kAdvHammingWord] ^= 1u;
  both[vqc_kAdvNegatedHammingWord] = 0u - both[vqc_kAdvHammingWord];
  EXPECT_EQ(Check(both), vqc_kHammingUncorrectable);
}

TEST(TemplateCodes, SealingKeepsTheChecksumAndCodesZerosAsZero) {
  std::vector<uint32_t> t = SealedAdvancedTemplate(24, 3);
  // Sealing again changes nothing.
  const std::vector<uint32_t> sealed = t;
  EXPECT_EQ(vqc_checksumSetup(t.data(), 14, vqc_kAdvChecksumWord), sealed[2]);
  EXPECT_EQ(vqc_hammingSetup(t.data(), 14, 4, 5), sealed[5]);
  EXPECT_EQ(t, sealed);
  EXPECT_TRUE(evc_checksumOk(t.data()));
  // The code word has an even number of set bits, its copies sum to 0.
  EXPECT_EQ(__builtin_parity(t[4]), 0);
  EXPECT_EQ(t[4] + t[5], 0u);

  for (const int32_t size : {0, 1, 6, 100}) {
    const std::vector<uint32_t> zeros(size + 1, 0);
    EXPECT_EQ(vqc_hammingParity(zeros.data(), size, 0, 1), 0u) << size;
  }
  // One set bit at word 3, bit 5: position 101, parity 1.
  uint32_t words[6] = {0, 0, 0, 1u << 5, 0, 0};
  const uint32_t code = 101u << 2 | 1u << 1;
  EXPECT_EQ(vqc_hammingParity(words, 6, 4, 5),
            code | static_cast<uint32_t>(__builtin_parity(code)));
}

TEST(TemplateCodes, ReportPositionsOutsideTheArray) {
  std::vector<uint32_t> t = SealedAdvancedTemplate(8, 4);
  const int32_t size = static_cast<int32_t>(t.size());
  for (const auto& [pos, neg] : {std::pair{-1, 5}, std::pair{4, size}}) {
    EXPECT_EQ(vqc_hammingTest(t.data(), size, pos, neg), vqc_kHammingOutside);
    EXPECT_EQ(vqc_hammingCorrect(t.data(), size, pos, neg), vqc_kHammingOutside);
  }
  // A syndrome naming a word past the end: the code claims an error at word 40.
  t[4] = vqc_hammingParity(t.data(), size, 4, 5) ^ (40u << 7 | 1u << 1 | 1u);
  t[5] = 0u - t[4];
  const std::vector<uint32_t> before = t;
  EXPECT_EQ(Correct(t), vqc_kHammingOutside);
  EXPECT_EQ(t, before);

  // Several errors can also name a bit of the uncovered code words, which no single flip reaches:
  // they are not repaired.
  t[4] = vqc_hammingParity(t.data(), size, 4, 5) ^ (4u << 7 | 1u << 1);
  t[5] = 0u - t[4];
  const std::vector<uint32_t> pointing = t;
  EXPECT_EQ(Correct(t), vqc_kHammingUncorrectable);
  EXPECT_EQ(t, pointing);
}

TEST(TemplateCodes, RefuseIndicesAndSizesTheyCannotServe) {
  uint32_t words[4] = {};
  EXPECT_EQ(ErrorOf([&] { vqc_checksumSetup(words, 4, 4); }),
            "ert_Error void vqc_checksumSetup( uint32* dataA, int32 sizeA, int32 idxA ):\nidxA "
            "(4) out of range [0, 3].\n");
  EXPECT_EQ(ErrorOf([&] { vqc_hammingSetup(words, 4, -1, 9); }),
            "ert_Error void vqc_hammingSetup( uint32* dataA, int32 sizeA, int32 posIdxA, int32 "
            "negIdxA ):\nposIdxA (-1) out of range [0, 3].\n");
  EXPECT_EQ(ErrorOf([&] { vqc_hammingSetup(words, 4, 0, 4); }),
            "ert_Error void vqc_hammingSetup( uint32* dataA, int32 sizeA, int32 posIdxA, int32 "
            "negIdxA ):\nnegIdxA (4) out of range [0, 3].\n");
  // The size is refused before any word is read.
  EXPECT_EQ(ErrorOf([&] { vqc_hammingParity(words, 1 << 25, 0, 1); }),
            "ert_Error uint32 vqc_hammingParity( const uint32* dataA, int32 sizeA, int32 "
            "posIdxA, int32 negIdxA ):\nArray size (33554432) too large for encoding");
  EXPECT_EQ(ErrorOf([&] { vqc_hammingTest(words, 1 << 25, 0, 1); }).substr(0, 40),
            "ert_Error uint32 vqc_hammingParity( cons");
}

TEST(TemplateCodes, ScoreWordsCountUnitsOfTwoToTheMinus28) {
  EXPECT_EQ(static_cast<uint32_t>(vqc_scoreWord(-1.0f)), 0xF0000000u);
  EXPECT_EQ(vqc_scoreWord(0.5f), 1 << 27);
  EXPECT_EQ(vqc_scoreWord(1.5f / 268435456.0f), 2);  // a tie goes to the even word
  EXPECT_EQ(vqc_scoreWord(2.5f / 268435456.0f), 2);
  // Scores past the word's range are clamped; what is no number is stored as no score.
  EXPECT_EQ(vqc_scoreWord(100.0f), INT32_MAX);
  EXPECT_EQ(vqc_scoreWord(-8.5f), INT32_MIN);
  EXPECT_EQ(vqc_scoreWord(std::numeric_limits<float>::infinity()), INT32_MAX);
  EXPECT_EQ(static_cast<uint32_t>(vqc_scoreWord(std::nanf(""))), 0xF0000000u);
  EXPECT_FLOAT_EQ(vqc_scoreOf(vqc_scoreWord(0.8125f)), 0.8125f);
  EXPECT_FLOAT_EQ(vqc_scoreOf(vqc_scoreWord(-1.0f)), -1.0f);
}

}  // namespace
}  // namespace pictor
