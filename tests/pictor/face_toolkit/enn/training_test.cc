#include <gmock/gmock.h>

#include <random>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/enn/fast_mlp_net.h"
#include "pictor/face_toolkit/enn/learn_param.h"
#include "pictor/face_toolkit/enn/mlp_net.h"
#include "pictor/face_toolkit/enn/samples.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::ElementsAre;

enn_MlpLearnParam Factors(float learn, float decay = 0, float momentum = 0) {
  enn_MlpLearnParam param;
  param.learnFactorE = learn;
  param.decayFactorE = decay;
  param.momentumFactorE = momentum;
  return param;
}

TEST(MlpTraining, APerceptronLearnsExclusiveOrAndItsFastFormAgrees) {
  enn_MlpNet net;
  net.addLayer(4);
  net.addLayer(1);
  const ebs_FloatArrArr inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  const ebs_FloatArr targets = {0.1f, 0.9f, 0.9f, 0.1f};
  EXPECT_LT(net.batchLearn(inputs, targets, Factors(2)), 1e-6);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(net.recallValue(inputs[i]), targets[i], 1e-3) << i;

  const enn_FastMlpNet fast(net);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-2, 2);
  for (int trial = 0; trial < 200; ++trial) {
    const ebs_FloatArr input = {value(random), value(random)};
    EXPECT_EQ(fast.recallValue(input), net.recallValue(input));
  }
}

TEST(MlpTraining, OneStepOfAUnitFollowsTheDeltaRule) {
  enn_MlpNode node;
  node.inNodes(2);
  const ebs_FloatArr input = {1, 2};
  // a = 0.5, so the gradient is (1 - 0.5) · 0.5 · 0.5 = 0.125.
  EXPECT_EQ(node.learn(input, 1, Factors(1)), 0.5f);
  EXPECT_THAT(node.weightsE, ElementsAre(0.125f, 0.25f));
  EXPECT_EQ(node.thresholdE, -0.125f);

  // Momentum begins at 0: its first step is the plain one, the next adds half of that one.
  enn_MlpNode plain = node;
  enn_MlpNode moving = node;
  plain.learn(input, 1, Factors(1));
  moving.learn(input, 1, Factors(1, 0, 0.5f));
  EXPECT_EQ(moving.weightsE, plain.weightsE);
  const float a2 = moving.recallValue(input);
  const float rate = static_cast<float>((1 - a2) * a2 * (1.0 - a2));
  const float previousMove = plain.weightsE[1] - node.weightsE[1];
  const float before = moving.weightsE[1];
  moving.learn(input, 1, Factors(1, 0, 0.5f));
  EXPECT_FLOAT_EQ(moving.weightsE[1], before + rate * 2 + 0.5f * previousMove);

  // Weights drawn anew forget the moves of the old ones, even at the old width.
  enn_MlpNode resized = moving;
  resized.learn(input, 1, Factors(1, 0, 0.5f));
  resized.inNodes(3);
  resized.inNodes(2);
  enn_MlpNode fresh = resized;
  resized.learn(input, 1, Factors(1, 0, 0.5f));
  fresh.learn(input, 1, Factors(1, 0, 0.5f));
  EXPECT_EQ(resized.weightsE, fresh.weightsE);
  EXPECT_EQ(resized.thresholdE, fresh.thresholdE);

  // An assignment takes the weights but not the moves of the unit's own, which start afresh.
  enn_MlpNode assigned;
  assigned.inNodes(1);
  assigned.learn(ebs_FloatArr{1}, 1, Factors(1, 0, 0.5f));
  assigned.assignFrom(node);
  enn_MlpNode unmoved = node;
  assigned.learn(input, 1, Factors(1, 0, 0.5f));
  unmoved.learn(input, 1, Factors(1, 0, 0.5f));
  EXPECT_EQ(assigned.weightsE, unmoved.weightsE);
  EXPECT_EQ(assigned.thresholdE, unmoved.thresholdE);

  // Decay alone shrinks every weight and the threshold by its factor.
  enn_MlpNode decaying = moving;
  decaying.learn(input, 1, Factors(0, 0.1f));
  EXPECT_FLOAT_EQ(decaying.weightsE[0], 0.9f * moving.weightsE[0]);
  EXPECT_FLOAT_EQ(decaying.thresholdE, 0.9f * moving.thresholdE);
}

TEST(MlpTraining, ANetworkStepReturnsTheOutputBeforeItAndMovesTowardsTheReference) {
  enn_MlpNet net;
  net.addLayer(3);
  net.addLayer();
  const ebs_FloatArr input = {0.5f, -0.5f};
  // The first training gives the output layer the reference's width.
  const ebs_FloatArr first = net.learn(input, ebs_FloatArr{0.9f, 0.1f}, Factors(0.5f));
  EXPECT_EQ(net.outNodes(), 2);
  float distance = 1e9f;
  ebs_FloatArr before = first;
  for (int step = 0; step < 20; ++step) {
    const ebs_FloatArr recalled = net.recall(input);
    EXPECT_EQ(net.learn(input, ebs_FloatArr{0.9f, 0.1f}, Factors(0.5f)), recalled);
    const float now = std::abs(recalled[0] - 0.9f) + std::abs(recalled[1] - 0.1f);
    EXPECT_LT(now, distance);
    distance = now;
  }
  EXPECT_TOOLKIT_ERROR(net.learn(input, 0.5f, Factors(1)), "number of output nodes '2' is not 1");
  EXPECT_TOOLKIT_ERROR(net.learn(input, ebs_FloatArr{1}, Factors(1)),
                       "refArrA.size() = '1' differs from number of output nodes 2");
  // A network without layers has no output layer to widen, so it stays refused.
  enn_MlpNet empty;
  EXPECT_TOOLKIT_ERROR(empty.learn(input, ebs_FloatArr{0.9f, 0.1f}, Factors(0.5f)),
                       "network has no layers");
  EXPECT_EQ(empty.layerCount(), 0);
}

// A network's assignment takes the other's weights layer by layer: the units keep their own
// previous changes, as a unit's assignment does, and a copy starts without any.
TEST(MlpTraining, AnAssignedNetworkKeepsItsUnitsPreviousChanges) {
  const ebs_FloatArr input = {1, 2};
  const auto net = [] {
    enn_MlpNet made;
    made.addLayer(2);
    made.addLayer(1);
    return made;
  };
  enn_MlpNet source = net();
  source.learn(input, 0.9f, Factors(1, 0, 0.5f));
  source.learn(input, 0.9f, Factors(1, 0, 0.5f));
  enn_MlpNet moved = net();
  moved.learn(input, 0.1f, Factors(1, 0, 0.5f));
  moved.addLayer(1);
  moved.assignFrom(source);
  EXPECT_EQ(moved.layerCount(), 2);
  enn_MlpNet copy(source);
  EXPECT_EQ(moved.recallValue(input), copy.recallValue(input));

  const auto stepped = [&](enn_MlpNet& trained) {
    trained.learn(input, 0.9f, Factors(1, 0, 0.5f));
    return trained.recallValue(input);
  };
  const float fromCopy = stepped(copy);
  const float fromMoved = stepped(moved);
  const float fromSource = stepped(source);
  EXPECT_NE(fromMoved, fromCopy);
  EXPECT_NE(fromMoved, fromSource);
}

TEST(MlpTraining, ABatchReturnsTheWeightedErrorOfItsLastEpoch) {
  enn_MlpNet net;
  net.addLayer(2);
  net.addLayer(1);
  const ebs_FloatArrArr inputs = {{0, 1}, {1, 0}, {1, 1}};
  const ebs_FloatArr targets = {0.2f, 0.4f, 0.8f};
  const ebs_FloatArr weights = {0.5f, 0.25f, 0.25f};
  net.recall(inputs[0]);
  const enn_MlpNet before = net;
  // Without learning every epoch is the first again, so the second ends the batch.
  float expected = 0;
  for (int i = 0; i < 3; ++i) {
    const float difference = net.recallValue(inputs[i]) - targets[i];
    expected += weights[i] * difference * difference;
  }
  EXPECT_FLOAT_EQ(net.batchLearn(inputs, targets, weights, Factors(0)), expected);
  EXPECT_EQ(net.recallValue(inputs[2]), enn_MlpNet(before).recallValue(inputs[2]));

  // Array references, and too few samples for the weights.
  const ebs_FloatArrArr references = {{0.2f}, {0.4f}, {0.8f}};
  EXPECT_FLOAT_EQ(net.batchLearn(inputs, references, weights, Factors(0)), expected);
  EXPECT_TOOLKIT_ERROR(
      net.batchLearn(inputs, targets, ebs_FloatArr{0.25f, 0.25f, 0.25f, 0.25f}, Factors(1)),
      "3 samples and 3 references for 4 weights");
  EXPECT_EQ(net.recallValue(inputs[2]), enn_MlpNet(before).recallValue(inputs[2]));
  EXPECT_TOOLKIT_ERROR(enn_FastMlpNet().batchLearn(inputs, targets, Factors(1)),
                       "Function is not available in enn_FastMlpNet");
}

TEST(Samples, AreTheElementsOfTheToolkitsArrays) {
  const ebs_FloatArr first = {1, 2};
  ebs_ObjectArr objects;
  objects.append(first);
  ebs_ObjectList list;
  list.append(first);
  ets_FloatVecArr vectors;
  vectors.append(ets_FloatVec{1, 2});
  for (const ebs_Object* samples : std::vector<const ebs_Object*>{&objects, &list, &vectors}) {
    EXPECT_EQ(enn_sampleCount(*samples), 1);
    EXPECT_EQ(ebs_checkedCast<ebs_FloatArr>(enn_getElement(*samples, 0)), first);
    EXPECT_TOOLKIT_ERROR(enn_getElement(*samples, 1), "indexA '1' is outside the array");
  }
  EXPECT_TOOLKIT_ERROR(enn_getElement(first, 0),
                       "const ebs_Object& enn_getElement( const ebs_Object& arrA, int32 indexA "
                       "):\narrA (ebs_FloatArr) is not a recognized array type");
  objects.append();
  EXPECT_TOOLKIT_ERROR(enn_getElement(objects, 1), "element 1 of the array is empty");
}

TEST(LearnParam, ComparesItsFactorsAndConvertsFromNoOtherClass) {
  EXPECT_EQ(Factors(0.5f), Factors(0.5f));
  EXPECT_NE(Factors(0.5f), Factors(0.5f, 0.1f));
  const auto read = Parse<enn_MlpLearnParam>(TextOf(Factors(0.5f, 0.25f, 0.125f)));
  EXPECT_EQ(read, Factors(0.5f, 0.25f, 0.125f));
  EXPECT_TOOLKIT_ERROR(
      enn_MlpLearnParam().assignFrom(enn_MlpNode()),
      "ebs_Object& enn_MlpLearnParam::operator=( const ebs_Object& objectA ): cannot convert "
      "class 'enn_MlpNode&' into 'enn_MlpLearnParam&'");
}

}  // namespace
}  // namespace pictor
