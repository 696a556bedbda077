#include "pictor/face_toolkit/vqc/quantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "pictor/face_toolkit/vqc/vector_maps.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

constexpr char kMap[] = "void vqc_Quantizer::map( const ets_FloatVec& fVecA, vqc_Cue& cueA ) const";

// Value k quantises element k with the thresholds 0.5, 1.5, ..., so an element i + 0.3 gets
// level i.
vqc_Quantizer StaircaseQuantizer(int32_t bits, int32_t count) {
  vqc_Quantizer quantizer;
  quantizer.qtmExpE = bits;
  const int32_t levels = (1 << bits) - 1;
  for (int32_t k = 0; k < count; ++k) {
    quantizer.idxArrE.append(k);
    for (int32_t t = 0; t < levels; ++t) quantizer.thrArrE.append(t + 0.5f);
  }
  return quantizer;
}

TEST(Quantizer, PacksTenNibblesIntoTwoWords) {
  const vqc_Quantizer quantizer = StaircaseQuantizer(4, 10);
  ets_FloatVec vec;
  for (int32_t k = 0; k < 10; ++k) vec.append(float(14 - k) + 0.3f);
  vqc_Cue cue;
  cue.formatIdE = 5;
  cue.invNormE = 0.5f;
  cue.imageStampE = 77;
  quantizer.map(vec, cue);
  EXPECT_EQ(cue.bitsE, 4);
  EXPECT_EQ(cue.packSizeE, 8);
  EXPECT_EQ(cue.sizeE, 10);
  ASSERT_EQ(cue.dataWordCount(), 2);
  // Levels 14, 13, ..., 5: value k in bits 4k to 4k + 3.
  EXPECT_EQ(cue.dataWords()[0], 0x789ABCDEu);
  EXPECT_EQ(cue.dataWords()[1], 0x00000056u);
  EXPECT_EQ(cue.formatIdE, 5);
  EXPECT_EQ(cue.invNormE, 0.5f);
  EXPECT_EQ(cue.imageStampE, 77u);
}

TEST(Quantizer, LevelCountsTheThresholdsNotAbove) {
  const float thresholds[] = {-1, 0, 1};
  struct Case {
    float x;
    uint32_t level;
  } cases[] = {{-2, 0}, {-1, 1}, {-0.5f, 1}, {0, 2}, {0.5f, 2}, {1, 3}, {7, 3}, {NAN, 3}};
  for (const Case& c : cases) EXPECT_EQ(vqc_Quantizer::level(c.x, thresholds, 2), c.level) << c.x;

  // Against counting, for every width, on random ascending thresholds with repeats.
  std::mt19937 random(3);
  for (int32_t bits = 1; bits <= 8; ++bits) {
    std::vector<float> t((1 << bits) - 1);
    for (float& v : t) v = float(random() % 20) - 10;
    std::sort(t.begin(), t.end());
    for (int32_t i = 0; i < 200; ++i) {
      const float x = float(random() % 240) / 10 - 12;
      const uint32_t counted = std::count_if(t.begin(), t.end(), [x](float v) { return v <= x; });
      ASSERT_EQ(vqc_Quantizer::level(x, t.data(), bits), counted) << bits << " " << x;
    }
  }
}

TEST(Quantizer, PacksValuesOfOddWidths) {
  // Three bits: ten values a word, the top two bits unused.
  const vqc_Quantizer quantizer = StaircaseQuantizer(3, 12);
  ets_FloatVec vec;
  for (int32_t k = 0; k < 12; ++k) vec.append(float(k % 8) + 0.3f);
  vqc_Cue cue;
  quantizer.map(vec, cue);
  ASSERT_EQ(cue.packSizeE, 10);
  ASSERT_EQ(cue.dataWordCount(), 2);
  uint32_t expected[2] = {0, 0};
  for (uint32_t k = 0; k < 12; ++k) expected[k / 10] |= (k % 8) << (3 * (k % 10));
  EXPECT_EQ(cue.dataWords()[0], expected[0]);
  EXPECT_EQ(cue.dataWords()[1], expected[1]);
}

TEST(Quantizer, MapsTheVectorFirstAndSelectsItsElements) {
  vqc_Quantizer quantizer = StaircaseQuantizer(2, 3);
  quantizer.idxArrE[0] = 2;
  quantizer.idxArrE[1] = 0;
  quantizer.idxArrE[2] = 2;
  quantizer.vecMapE.create<vqc_ScaleVecMap>().factorE = 2;
  vqc_Cue cue;
  quantizer.map(ets_FloatVec{0.4f, 9, 1.4f}, cue);
  // Mapped: 0.8, 18, 2.8 -> levels 3 (element 2), 1 (element 0), 3.
  EXPECT_EQ(cue.dataWords()[0], 3u | 1u << 2 | 3u << 4);
}

TEST(Quantizer, AnEmptyVectorGivesZeroDataWithoutThresholds) {
  vqc_Quantizer quantizer = StaircaseQuantizer(4, 10);
  quantizer.thrArrE.size(0);
  vqc_Cue cue;
  quantizer.map(ets_FloatVec(), cue);
  EXPECT_EQ(cue.sizeE, 10);
  ASSERT_EQ(cue.dataWordCount(), 2);
  EXPECT_EQ(cue.dataWords()[0] | cue.dataWords()[1], 0u);
}

TEST(Quantizer, RefusesWhatItCannotQuantise) {
  const ets_FloatVec vec{1, 2, 3};
  vqc_Quantizer shortThresholds = StaircaseQuantizer(2, 3);
  shortThresholds.thrArrE.size(8);
  vqc_Quantizer badIndex = StaircaseQuantizer(2, 3);
  badIndex.idxArrE[1] = 3;
  vqc_Quantizer negativeIndex = StaircaseQuantizer(2, 3);
  negativeIndex.idxArrE[2] = -1;
  struct Case {
    vqc_Quantizer quantizer;
    std::string error;
  } cases[] = {
      {shortThresholds, "thrArrE has incorrect size"},
      {badIndex, "idxArrE[1] = 3 is outside the mapped vector of size 3"},
      {negativeIndex, "idxArrE[2] = -1 is outside the mapped vector of size 3"},
  };
  for (const Case& c : cases) {
    vqc_Cue cue;
    EXPECT_EQ(test_support::ErrorOf([&] { c.quantizer.map(vec, cue); }),
              "ert_Error " + std::string(kMap) + ":\n" + c.error);
  }

  // A quantum exponent of 0 would divide by zero; the cue stays as it was.
  for (const int32_t bits : {0, -1, 17, 32}) {
    vqc_Quantizer quantizer = StaircaseQuantizer(2, 3);
    quantizer.qtmExpE = bits;
    vqc_Cue cue;
    cue.bitsE = 4;
    EXPECT_EQ(test_support::ErrorOf([&] { quantizer.map(vec, cue); }),
              "ert_Error " + std::string(kMap) + ":\nqtm exp (" + std::to_string(bits) +
                  ") out of range [1, 16]");
    EXPECT_EQ(cue.bitsE, 4);
  }
}

TEST(Quantizer, StreamsItsFourFields) {
  vqc_Quantizer quantizer = StaircaseQuantizer(1, 2);
  quantizer.vecMapE.create<vqc_ScaleVecMap>().factorE = 3;
  const std::string text = test_support::TextOf(quantizer);
  EXPECT_NE(text.find("1.00\nvec map = ebs_ObjectRef to vqc_ScaleVecMap"), std::string::npos)
      << text;
  EXPECT_NE(text.find("qtm exp = 1\nidx arr = ebs_IntArr size = 2 ( 0, 1 )\nthr arr = "),
            std::string::npos)
      << text;
  EXPECT_EQ(test_support::TextOf(test_support::Parse<vqc_Quantizer>(text)), text);
  EXPECT_EQ(
      test_support::TextOf(test_support::Parse<vqc_Quantizer>(test_support::BinaryOf(quantizer))),
      text);
}

}  // namespace
}  // namespace pictor
