#include "pictor/face_toolkit/vop/scalar_maps.h"

#include <gmock/gmock.h>

#include "pictor/face_toolkit/vop/scalar_operators.h"
#include "pictor/face_toolkit/vop/script_scl_op.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(LinSclMap, IsAnAffineFormOfInputsOfItsSize) {
  vop_LinSclMap map;
  map.vecE = {1, 2};
  map.offsE = 0.5f;
  EXPECT_EQ(map.map({3, 4}), 11.5f);
  EXPECT_TOOLKIT_ERROR(map.map({3, 4, 5}),
                       "float vop_LinSclMap::map( const ets_FloatVec& vecA ) const:\ninput vector "
                       "size (3) deviates from expected size (2)\n");
}

TEST(LinSclMap, ReadsItsEntriesInAnyOrderAndEachIsOptional) {
  const auto map =
      Parse<vop_LinSclMap>("vop_LinSclMap 1.00 { offs = 2 vec = ets_FloatVec size = 1 ( 3 ) }");
  EXPECT_EQ(map.map({5}), 17);
  EXPECT_EQ(Parse<vop_LinSclMap>("vop_LinSclMap 1.00 { offs = 2 }").vecE.size(), 0);
  EXPECT_TOOLKIT_ERROR(Parse<vop_LinSclMap>("vop_LinSclMap 1.00 { scale = 2 }"), "'}' expected");
  EXPECT_EQ(Parse<vop_LinSclMap>(BinaryOf(map)).map({5}), 17);
}

TEST(SclMapSclOpChnSclMap, CalibratesTheMapsScoreWhenItHasAnOperator) {
  vop_LinSclMap linear;
  linear.vecE = {2};
  vop_SclMapSclOpChnSclMap chain;
  chain.sclMapE = linear;
  EXPECT_EQ(chain.map({3}), 6);
  chain.sclOpE = vop_ScriptSclOp("x*x");
  EXPECT_EQ(chain.map({3}), 36);

  const auto read = Parse<vop_SclMapSclOpChnSclMap>(TextOf(chain));
  EXPECT_EQ(read.map({3}), 36);
  EXPECT_THROW(vop_SclMapSclOpChnSclMap().map({3}), ert_Error);
}

vop_LinInterpSclOp Curve(ebs_FloatArr keys, ebs_FloatArr values) {
  vop_LinInterpSclOp curve;
  curve.keyArrE = keys;
  curve.valueArrE = values;
  return curve;
}

TEST(LinInterpSclOp, InterpolatesBetweenKeysAndIsConstantBeyondThem) {
  const auto curve = Curve({0, 1, 2}, {0, 10, 30});
  const std::pair<float, float> cases[] = {{-5, 0},    {0, 0},  {0.5f, 5}, {1, 10},
                                           {1.5f, 20}, {2, 30}, {7, 30}};
  for (const auto& [x, y] : cases) EXPECT_FLOAT_EQ(curve.map(x), y) << x;

  EXPECT_EQ(Curve({}, {}).map(3), 0);
  EXPECT_EQ(Curve({4}, {7}).map(-3), 7);
  EXPECT_EQ(Curve({0, 0, 1}, {1, 2, 3}).map(0), 2);  // the last of equal keys
}

TEST(LinInterpSclOp, BisectsToTheSameSegmentAsAWalk) {
  ebs_FloatArr keys;
  ebs_FloatArr values;
  for (int i = 0; i < 37; ++i) {
    keys.append(i * i * 0.25f);
    values.append(i % 5);
  }
  const auto curve = Curve(keys, values);
  for (float x = -1; x < 340; x += 0.37f) {
    int i = 0;
    while (i + 1 < keys.size() && keys[i + 1] <= x) ++i;
    float expected = values[i];
    if (i + 1 < keys.size() && x > keys[i]) {
      const float t = (x - keys[i]) / (keys[i + 1] - keys[i]);
      expected = values[i] + t * (values[i + 1] - values[i]);
    }
    ASSERT_NEAR(curve.map(x), expected, 1e-5) << x;
  }
}

TEST(LinInterpSclOp, ReadsCountedAndBracedPointsAndChecksThem) {
  const auto counted =
      Parse<vop_LinInterpSclOp>("vop_LinInterpSclOp 1.00 size = 2\n0 --> 1\n2 --> 5\n");
  EXPECT_EQ(counted.map(1), 3);
  const auto braced = Parse<vop_LinInterpSclOp>("vop_LinInterpSclOp 1.00 { 0 --> 1 2 --> 5 }");
  EXPECT_EQ(braced.map(1), 3);
  EXPECT_EQ(TextOf(braced), "vop_LinInterpSclOp 1.00\nsize = 2\n0 --> 1\n2 --> 5\n");
  EXPECT_EQ(Parse<vop_LinInterpSclOp>(BinaryOf(braced)).map(1), 3);

  EXPECT_TOOLKIT_ERROR(Parse<vop_LinInterpSclOp>("vop_LinInterpSclOp 1.00 { 1 --> 0 0 --> 1 }"),
                       "void vop_LinInterpSclOp::checkConsistency() const:\nkeys must be sorted "
                       "in ascending manner");
  EXPECT_TOOLKIT_ERROR(Parse<vop_LinInterpSclOp>(BinaryOf(Curve({0, 1}, {0, 1, 2}))),
                       "size mismatch (2 vs. 3)");
  EXPECT_THROW(Parse<vop_LinInterpSclOp>("vop_LinInterpSclOp 1.00 { 1 --> 0"), ert_Error);
  EXPECT_THROW(Parse<vop_LinInterpSclOp>("vop_LinInterpSclOp 1.00 size = 99999999 0 --> 1"),
               ert_Error);
}

TEST(LogitSclOp, IsAScaledLogisticThatNeverOverflows) {
  const vop_LogitSclOp standard;
  EXPECT_EQ(standard.map(0), 0.5f);
  EXPECT_EQ(standard.map(1e6f), 1);
  EXPECT_EQ(standard.map(-1e6f), 0);
  for (const float x : {-20.0f, -3.0f, -0.25f, 0.5f, 4.0f, 15.0f}) {
    EXPECT_FLOAT_EQ(standard.map(x), 1 / (1 + std::exp(-x))) << x;
  }
  const vop_LogitSclOp scaled(2, -1, -1, 1);
  EXPECT_FLOAT_EQ(scaled.map(0.5f), 0);
  EXPECT_FLOAT_EQ(scaled.map(1), std::tanh(0.5));
}

TEST(LogitSclOp, ReadsAnyOfItsLabelsInOrderAndKeepsTheRest) {
  const auto read = Parse<vop_LogitSclOp>("vop_LogitSclOp 1.00 max out = 2");
  EXPECT_EQ(read.factorE, 1);
  EXPECT_EQ(read.offsetE, 0);
  EXPECT_EQ(read.minOutE, 0);
  EXPECT_EQ(read.maxOutE, 2);
  EXPECT_EQ(TextOf(read),
            "vop_LogitSclOp 1.00\nfactor =  1\noffset =  0\nmin out = 0\nmax out = 2\n");
}

}  // namespace
}  // namespace pictor
