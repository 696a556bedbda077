#include "pictor/face_toolkit/vfh/classifier_cascade.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// A stage whose value is the vector's first component, counting how often it is asked.
class CountingStage : public ets_ScalarMap {
  EBS_CLASS(CountingStage, ets_ScalarMap);

 public:
  CountingStage() = default;
  float map(const ets_FloatVec& vec) const override {
    ++callsE;
    return vec[0];
  }
  mutable int callsE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(CountingStage);
void CountingStage::describe(ebs_Schema<Self>& s) {}

namespace {

ets_FloatVec Vec(std::initializer_list<float> values) {
  ets_FloatVec vec;
  for (const float value : values) vec.append(value);
  return vec;
}

vfh_ClassifierCascade OneStage(float lower, float upper) {
  vfh_ClassifierCascade cascade;
  cascade.clArrE.append(Vec({1.0f}));
  cascade.ltArrE.append(lower);
  cascade.utArrE.append(upper);
  return cascade;
}

TEST(ClassifierCascade, MapsAStageValueAroundItsThresholds) {
  const vfh_ClassifierCascade cascade = OneStage(0, 1);
  const struct {
    float value;
    float score;
  } cases[] = {
      {0.25f, -0.25f},  // passes: 0.25 of the way, less 0.5
      {1.2f, 0.55f},    // accepted: 0.5 + 0.2 / 4
      {-0.4f, -0.6f},   // rejected: -0.5 - 0.4 / 4
      {0.0f, -0.5f},    // exactly the lower threshold is not rejected
      {1.0f, 0.5f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(cascade.map(Vec({c.value})), c.score) << c.value;
  EXPECT_EQ(vfh_ClassifierCascade().map(Vec({3.0f})), 0.0f);
}

TEST(ClassifierCascade, AveragesThePassedStagesAndStopsAtADecision) {
  vfh_ClassifierCascade cascade;
  // Linear stage over the first two components, then a map of the first component.
  cascade.clArrE.append(Vec({1.0f, 1.0f}));
  cascade.clArrE.append(CountingStage());
  cascade.ltArrE = ebs_FloatArr();
  for (const float lower : {0.0f, 0.0f}) cascade.ltArrE.append(lower);
  for (const float upper : {4.0f, 2.0f}) cascade.utArrE.append(upper);
  const auto& counter = cascade.clArrE[1].object<CountingStage>();

  // (1 + 2) / 4 and 1 / 2 pass: their mean 0.625, less 0.5.
  EXPECT_FLOAT_EQ(cascade.map(Vec({1.0f, 2.0f, 100.0f})), 0.125f);
  EXPECT_EQ(counter.callsE, 1);
  // The first stage accepts: 0.5 + (5 - 4) / 4, and the second is not asked.
  EXPECT_FLOAT_EQ(cascade.map(Vec({3.0f, 2.0f})), 0.75f);
  EXPECT_EQ(counter.callsE, 1);
  // A vector shorter than the linear stage is taken over its own length.
  EXPECT_FLOAT_EQ(cascade.map(Vec({2.0f})), (0.5f + 1.0f) / 2 - 0.5f);
}

TEST(ClassifierCascade, RefusesStagesItCannotEvaluate) {
  vfh_ClassifierCascade cascade = OneStage(0, 1);
  cascade.utArrE.size(0);
  EXPECT_TOOLKIT_ERROR(cascade.map(Vec({0.5f})), "1 stages but 0 upper and 1 lower thresholds");
  EXPECT_TOOLKIT_ERROR(OneStage(1, 1).map(Vec({1.0f})), "stage 0 has equal thresholds");
  cascade = OneStage(0, 1);
  cascade.clArrE[0] = ebs_FloatArr();
  EXPECT_TOOLKIT_ERROR(cascade.map(Vec({0.5f})),
                       "stage 0 (ebs_FloatArr) is neither ets_FloatVec nor ets_ScalarMap");
}

TEST(ClassifierCascade, StreamsItsThreeArrays) {
  const vfh_ClassifierCascade cascade = OneStage(-1, 2);
  const std::string text = test_support::TextOf(cascade);
  EXPECT_NE(text.find("cl arr = "), std::string::npos);
  EXPECT_LT(text.find("ut arr = "), text.find("lt arr = "));
  const auto read = test_support::Parse<vfh_ClassifierCascade>(text);
  EXPECT_FLOAT_EQ(read.map(Vec({0.5f})), 0.5f - 0.5f);
  EXPECT_TOOLKIT_ERROR(
      {
        vfh_ClassifierCascade other;
        other = ets_FloatVec();
      },
      "ebs_Object& vfh_ClassifierCascade::operator=( const ebs_Object& objectA ) : cannot "
      "convert class 'ets_FloatVec&' into 'vfh_ClassifierCascade&'");
}

TEST(ClassifierCascade, ComparesAsAScalarMapWithNoDataCompared) {
  // Equal to whatever the class table knows as a scalar map, whatever the stages. The table lists
  // the cascade itself under ebs_Object, so even an identical cascade is not one of that family.
  EXPECT_TRUE(OneStage(0, 1) == CountingStage());
  EXPECT_TRUE(OneStage(-5, 7) == CountingStage());
  EXPECT_FALSE(OneStage(0, 1) == OneStage(0, 1));
  EXPECT_FALSE(OneStage(0, 1) == OneStage(-5, 7));
  EXPECT_FALSE(OneStage(0, 1) == Vec({1.0f}));
}

}  // namespace
}  // namespace pictor
