#include "pictor/face_toolkit/vop/flag_operators.h"

#include <gmock/gmock.h>

#include <cmath>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(ThrFlagOp, AnswersAboveForValuesOverTheThresholdOnly) {
  vop_ThrFlagOp flag;
  flag.thrE = 0.5f;
  EXPECT_TRUE(flag.map(0.6f));
  EXPECT_FALSE(flag.map(0.5f));
  EXPECT_FALSE(flag.map(NAN));
  flag.aboveE = false;
  EXPECT_FALSE(flag.map(0.6f));
  EXPECT_TRUE(flag.map(0.5f));
  EXPECT_TRUE(flag.map(NAN));
}

TEST(RangeFlagOp, AnswersInsideForTheHalfOpenRange) {
  vop_RangeFlagOp flag;
  for (const float x : {-1.0f, 0.0f, 1.0f, NAN}) EXPECT_FALSE(flag.map(x)) << x;
  flag.minE = 1;
  flag.maxE = 2;
  EXPECT_TRUE(flag.map(1));
  EXPECT_TRUE(flag.map(1.5f));
  EXPECT_FALSE(flag.map(2));
  EXPECT_FALSE(flag.map(NAN));
  flag.insideE = false;
  EXPECT_FALSE(flag.map(1.5f));
  EXPECT_TRUE(flag.map(NAN));
}

TEST(FlagOperators, ReadTheShortAndTheBracedTextForms) {
  const auto below = Parse<vop_ThrFlagOp>("vop_ThrFlagOp 1.00 below 0.3");
  EXPECT_FLOAT_EQ(below.thrE, 0.3f);
  EXPECT_FALSE(below.aboveE);
  EXPECT_TRUE(Parse<vop_ThrFlagOp>("vop_ThrFlagOp 1.00 above 0.3").aboveE);
  const auto braced = Parse<vop_ThrFlagOp>("vop_ThrFlagOp 1.00 { above = false thr = 2 }");
  EXPECT_EQ(braced.thrE, 2);
  EXPECT_FALSE(braced.aboveE);
  EXPECT_EQ(TextOf(braced), "vop_ThrFlagOp 1.00\n{\n\tthr =   2\n\tabove = false\n}\n");
  EXPECT_EQ(BinaryOf(Parse<vop_ThrFlagOp>(BinaryOf(braced))), BinaryOf(braced));
  EXPECT_TOOLKIT_ERROR(Parse<vop_ThrFlagOp>("vop_ThrFlagOp 1.00 { level = 2 }"), "'}' expected");

  const auto outside = Parse<vop_RangeFlagOp>("vop_RangeFlagOp 1.00 outside 1 - 2");
  EXPECT_EQ(outside.minE, 1);
  EXPECT_EQ(outside.maxE, 2);
  EXPECT_FALSE(outside.insideE);
  const auto inside = Parse<vop_RangeFlagOp>("vop_RangeFlagOp 1.00 inside -3 - -1");
  EXPECT_EQ(inside.minE, -3);
  EXPECT_EQ(inside.maxE, -1);
  EXPECT_TRUE(inside.insideE);
  EXPECT_EQ(TextOf(outside),
            "vop_RangeFlagOp 1.00\n{\n\tmin =    1\n\tmax =    2\n\tinside = false\n}\n");
  const auto read = Parse<vop_RangeFlagOp>(TextOf(outside));
  EXPECT_EQ(BinaryOf(read), BinaryOf(outside));
  EXPECT_THROW(Parse<vop_RangeFlagOp>("vop_RangeFlagOp 1.00 inside 1 2"), ert_Error);
}

// The flag-operator interface's own class-checked assignment takes any flag operator and hands it
// to the target's typed assignment, which each class makes its own class-checked assignment; the
// interface names itself when refusing, and each class names itself.
TEST(FlagOperators, AssignAndCompareAsTheirInterfaceAndTheirClassSay) {
  vop_ThrFlagOp threshold;
  threshold.thrE = 0.25f;
  vop_ThrFlagOp other;
  other.thrE = 0.75f;
  other.aboveE = false;
  const ebs_Object& otherObject = other;
  threshold.ets_FlagOperator::operator=(otherObject);
  EXPECT_EQ(threshold.thrE, 0.75f);
  EXPECT_FALSE(threshold.aboveE);

  const ets_FloatVec vec;
  EXPECT_TOOLKIT_ERROR(threshold.ets_FlagOperator::operator=(vec),
                       "ebs_Object& ets_FlagOperator::operator=( const ebs_Object& objectA ) : "
                       "cannot convert class 'ets_FloatVec&' into 'ets_FlagOperator&'");
  ebs_Object& target = threshold;
  EXPECT_TOOLKIT_ERROR(target = vec,
                       "ebs_Object& vop_ThrFlagOp::operator=( const ebs_Object& objectA ) : "
                       "cannot convert class 'ets_FloatVec&' into 'vop_ThrFlagOp&'");
  const vop_RangeFlagOp range;
  const ebs_Object& rangeObject = range;
  EXPECT_TOOLKIT_ERROR(threshold.ets_FlagOperator::operator=(rangeObject),
                       "cannot convert class 'vop_RangeFlagOp&' into 'vop_ThrFlagOp&'");
  EXPECT_EQ(threshold.thrE, 0.75f);

  // Any two flag operators are equal, whatever their classes and settings.
  EXPECT_TRUE(threshold == range);
  EXPECT_TRUE(range == vop_ThrFlagOp());
  EXPECT_FALSE(threshold == vec);
}

}  // namespace
}  // namespace pictor
