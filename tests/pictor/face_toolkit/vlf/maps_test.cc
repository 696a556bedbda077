// The angle correction and the regression score.
#include "pictor/face_toolkit/vlf/maps.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

ets_FloatVec Vec(std::initializer_list<float> values) {
  ets_FloatVec vec;
  for (const float value : values) vec.append(value);
  return vec;
}

TEST(AngleMap, OneAnchorBendsTheLineThroughZeroAndNinety) {
  vlf_AngleMap map;
  EXPECT_EQ(map.map(33), 33);
  map.srcArrE.append(30);
  map.dstArrE.append(20);
  EXPECT_FLOAT_EQ(map.map(15), 10);
  EXPECT_FLOAT_EQ(map.map(-15), -10);
  EXPECT_FLOAT_EQ(map.map(60), 55);
  EXPECT_FLOAT_EQ(map.map(90), 90);
  EXPECT_EQ(map.map(0), 0);

  // An anchor at 90 itself: 90 and beyond map to its value rather than to NaN.
  map.srcArrE.append(90);
  map.dstArrE.append(80);
  EXPECT_FLOAT_EQ(map.map(60), 50);
  EXPECT_FLOAT_EQ(map.map(90), 80);
  EXPECT_FLOAT_EQ(map.map(-120), -80);
}

TEST(AngleMap, TextTakesAnAnchorList) {
  std::string text = TextOf(vlf_AngleMap());
  text =
      text.substr(0, text.find("src arr")) + "anchor list: 10 -> 5 30 -> 20 60 -> 65 end_of_list\n";
  const vlf_AngleMap map = Parse<vlf_AngleMap>(text);
  ASSERT_EQ(map.srcArrE.size(), 3);
  EXPECT_EQ(map.srcArrE[1], 30);
  EXPECT_EQ(map.dstArrE[2], 65);
  EXPECT_EQ(Parse<vlf_AngleMap>(TextOf(map)).dstArrE[0], 5);
}

TEST(MclRegSclMap, PolynomialOffsetsAndClamp) {
  const vlf_MclRegSclMap none;
  EXPECT_EQ(none.map(Vec({3, 4})), 0);

  vlf_MclRegSclMap map;
  map.orderE = 2;
  map.vecE = Vec({1, 0.5f});
  EXPECT_FLOAT_EQ(map.fPrd(Vec({2}), map.vecE), 4);
  map.mapOffsE = 1;
  map.fixOffsE = 0.5f;
  map.minOutE = -100;
  map.maxOutE = 100;
  EXPECT_FLOAT_EQ(map.map(Vec({2})), 4.5f);
  map.useExpE = true;
  EXPECT_FLOAT_EQ(map.map(Vec({0})), std::exp(1.0f) - 0.5f);
  map.maxOutE = 2;
  EXPECT_FLOAT_EQ(map.map(Vec({2})), 2);
  EXPECT_TOOLKIT_ERROR(map.map(Vec({2, 3})), "refVecA has incorrect size");
  EXPECT_FLOAT_EQ(Parse<vlf_MclRegSclMap>(TextOf(map)).map(Vec({0})), 2);

  // The coefficient count is the only check: a negative order fits an empty input and sums
  // nothing; any other input has the wrong count for it.
  vlf_MclRegSclMap negative;
  negative.orderE = -1;
  EXPECT_EQ(negative.fPrd(ets_FloatVec(), ets_FloatVec()), 0);
  EXPECT_TOOLKIT_ERROR(negative.fPrd(Vec({2}), ets_FloatVec()), "refVecA has incorrect size");

  // A stored pre map of another class is refused, not passed over.
  vlf_MclRegSclMap stored;
  stored.preMapE.create<vlf_AngleMap>();
  EXPECT_TOOLKIT_ERROR(Parse<vlf_MclRegSclMap>(TextOf(stored)), "pre map is no ets_VectorMap");
}

}  // namespace
}  // namespace pictor
