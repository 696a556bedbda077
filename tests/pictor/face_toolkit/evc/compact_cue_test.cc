#include "pictor/face_toolkit/evc/compact_cue.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/evc/cue_collection.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "pictor/face_toolkit/evc/templates.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

evc_FloatCue FloatCue(std::vector<float> values) {
  evc_FloatCue cue;
  cue.vecE.size(values.size());
  for (size_t i = 0; i < values.size(); ++i) cue.vecE[i] = values[i];
  return cue;
}

evc_CompactCue Compact(const evc_FloatCue& cue, int bits) {
  evc_CompactCue compact;
  compact.create(cue, bits);
  return compact;
}

// Stream of `bits`-bit two's-complement values, least significant bit first, packed by hand.
std::vector<uint16_t> Packed(const std::vector<int>& values, int bits) {
  std::vector<uint16_t> words(values.size() * bits / 16 + 1);
  int position = 0;
  for (const int value : values) {
    for (int b = 0; b < bits; ++b, ++position) {
      if ((value >> b) & 1) words[position / 16] |= 1 << (position % 16);
    }
  }
  return words;
}

// Equal lengths map the plain dot product; otherwise the first n components of the longer vector
// normalise it, and a longer vector without length there gives 0.
TEST(FloatCueTest, ComparesByTheDotProductOverTheShorterLength) {
  evc_FloatCue a = FloatCue({1, 2});
  evc_FloatCue b = FloatCue({0.1f, 0.2f});
  a.fermiCenterE = 0.4f;
  b.fermiCenterE = 0.6f;
  a.fermiFactorE = b.fermiFactorE = 2;
  EXPECT_FLOAT_EQ(a.sim(b), ets_fastFermi(2 * (0.5f - 0.5f)));

  const evc_FloatCue longer = FloatCue({3, 4, 100});
  const evc_FloatCue shorter = FloatCue({1, 0.5f});
  // dot 5 over the length 5 of (3, 4), centre 0 and factor 20.
  EXPECT_FLOAT_EQ(longer.sim(shorter), ets_fastFermi(20 * (5.0f / 5 - 0)));
  EXPECT_FLOAT_EQ(shorter.sim(longer), longer.sim(shorter));
  EXPECT_EQ(FloatCue({0, 0, 1}).sim(shorter), 0);

  ets_FloatVec products;
  longer.vec(shorter, products);
  ASSERT_EQ(products.size(), 2);
  EXPECT_EQ(products[0], 3);
  EXPECT_EQ(products[1], 2);

  evc_FloatCue other = shorter;
  other.formatIdE = 1;
  EXPECT_TOOLKIT_ERROR(longer.sim(other), "Cues have incompatible formats");
  EXPECT_TOOLKIT_ERROR(longer.vec(evc_CompactCue(), products),
                       "cannot compare with evc_CompactCue");
}

// Equal lengths take the argument in float, rounded after the difference and after the product:
// here 0.312380612, where one rounding in double would give 0.312380582. The compact cue's
// object form does the same with its raw product.
TEST(FloatCueTest, TakesTheArgumentOfEqualLengthsInFloat) {
  evc_FloatCue a = FloatCue({1});
  evc_FloatCue b = FloatCue({0.01f});
  a.fermiCenterE = b.fermiCenterE = 0.05f;
  const float difference = 0.01f - 0.05f;
  EXPECT_EQ(a.sim(b), ets_fastFermi(20 * difference));
  EXPECT_NE(a.sim(b), ets_fastFermi(static_cast<float>(20 * (double{0.01f} - 0.05f))));
}

TEST(CompactCueTest, PacksLeastSignificantBitFirst) {
  // Largest magnitude 31 maps to the largest 6-bit code, so the codes are the values.
  const evc_CompactCue compact = Compact(FloatCue({31, -7, 18}), 6);
  const std::vector<uint16_t> expected = Packed({31, -7, 18}, 6);
  ASSERT_EQ(compact.dataArr().size(), 2);
  EXPECT_EQ(uint16_t(compact.dataArr()[0]), expected[0]);
  EXPECT_EQ(uint16_t(compact.dataArr()[1]), expected[1]);
  EXPECT_EQ(uint16_t(compact.dataArr()[1]), 18 >> 4);  // the top 2 bits of value 2
}

TEST(CompactCueTest, RawCorrelationOfTopAlignedValues) {
  const std::vector<uint16_t> four = Packed({7, -8}, 4);
  EXPECT_EQ(evc_CompactCue::rawCorrl(four.data(), 2, 4, four.data(), 2, 4), (49 + 64) * 4096);

  // 8 bits against 16: the 8-bit values count as their top-aligned 16-bit forms.
  const std::vector<int> values{100, -128, 5, 77};
  std::vector<int> wide;
  for (const int value : values) wide.push_back(value * 256 + 3);
  const std::vector<uint16_t> narrow = Packed(values, 8);
  const std::vector<uint16_t> widePacked = Packed(wide, 16);
  int expected = 0;
  for (size_t i = 0; i < values.size(); ++i) expected += (values[i] * 256 * wide[i] + 2048) >> 12;
  EXPECT_EQ(evc_CompactCue::rawCorrl(narrow.data(), 4, 8, widePacked.data(), 4, 16), expected);
  EXPECT_TOOLKIT_ERROR(evc_CompactCue::rawCorrl(narrow.data(), 4, 8, narrow.data(), 3, 8),
                       "different sizes");
}

TEST(CompactCueTest, RawSimilarityApproximatesTheDotProduct) {
  std::mt19937 random(4);
  std::vector<float> values(64);
  double dot = 0;
  for (float& value : values) {
    value = random() % 2001 / 1000.0f - 1;
    dot += value * value;
  }
  const evc_CompactCue compact = Compact(FloatCue(values), 16);
  EXPECT_NEAR(compact.rawSim(compact), dot, dot * 1e-3);
}

TEST(CompactCueTest, RefusesWidthsAndSizesItCannotHold) {
  for (const int bits : {1, 17}) {
    EXPECT_TOOLKIT_ERROR(Compact(FloatCue({1}), bits), "bitsA > 16 or bitsA < 2 not supported");
  }
  EXPECT_TOOLKIT_ERROR(Compact(FloatCue(std::vector<float>(4097, 1)), 8), "cueA is too large");
  EXPECT_EQ(Compact(FloatCue(std::vector<float>(4096, 1)), 8).size(), 4096);
  EXPECT_EQ(Compact(FloatCue({0, 0}), 8).invNorm(), 0);
}

TEST(CompactCueTest, TemplatesImportBackAndRefuseDamage) {
  const evc_CompactCue compact = Compact(FloatCue({0.5f, -1, 0.25f}), 8);
  std::vector<uint32_t> words(compact.exportSize());
  EXPECT_EQ(words.size(), (3u * 8 >> 5) + 11);
  compact.exportArr(words.data(), words.size());
  evc_CompactCue imported;
  EXPECT_EQ(imported.importArr(words.data(), words.size()), int(words.size()));
  EXPECT_EQ(TextOf(imported), TextOf(compact));

  std::vector<uint32_t> flipped = words;
  flipped[10] ^= 1 << 3;
  EXPECT_TOOLKIT_ERROR(imported.importArr(flipped.data(), flipped.size()), "Checksum error");
  EXPECT_TOOLKIT_ERROR(imported.importArr(words.data(), words.size() - 1), "Corrupt data");

  // Two equal unit vectors under the soft map: 0.1 + 0.9 fermi, at most 1.
  const evc_CompactCue unit = Compact(FloatCue({1, 0}), 16);
  std::vector<uint32_t> unitWords(unit.exportSize());
  unit.exportArr(unitWords.data(), unitWords.size());
  const float soft = evc_CompactCue::sim(unitWords.data(), unitWords.size(), unitWords.data(),
                                         unitWords.size(), evc_SM_SOFT_FERMI_SIM);
  EXPECT_LE(soft, 1.0f);
  EXPECT_GT(soft, 0.9f);
}

TEST(CompactCueTest, ArraysExportTheirMembersAndImportBack) {
  evc_CueArr arr;
  arr.arrE.append(ebs_ObjectRef(Compact(FloatCue({1, 2}), 8)));
  arr.arrE.append(ebs_ObjectRef(Compact(FloatCue({3, -2, 1}), 16)));
  std::vector<uint32_t> words(arr.exportSize());
  EXPECT_EQ(words.size(), 4 + arr.cue(0).exportSize() + arr.cue(1).exportSize());
  arr.exportArr(words.data(), words.size());
  EXPECT_TRUE(evc_checksumOk(words.data()));
  evc_CueArr imported;
  imported.importArr(words.data(), words.size());
  EXPECT_EQ(TextOf(imported), TextOf(arr));
  EXPECT_TOOLKIT_ERROR(arr.exportArr(words.data(), words.size() - 1), "buffer too small");

  words[0] = 0x40000;
  EXPECT_FALSE(evc_checksumOk(words.data()));
}

}  // namespace
}  // namespace pictor
