#include <gmock/gmock.h>

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/enn/boosted_classifier.h"
#include "pictor/face_toolkit/enn/fast_mlp_net.h"
#include "pictor/face_toolkit/enn/learn_param.h"
#include "pictor/face_toolkit/enn/mlp_net.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

namespace {

using namespace test_support;
using testing::ElementsAre;
using testing::FloatEq;

// The classic weak learner: the best threshold on the line, in either direction.
class Stump : public enn_Net {
  EBS_CLASS(Stump, enn_Net);

 public:
  Stump() = default;
  int32_t inNodes() const override { return 1; }
  int32_t outNodes() const override { return 1; }

  float recallValue(const ebs_Object& input) const override {
    const float x = ebs_checkedCast<ebs_FloatArr>(input)[0];
    return (x - thresholdE) * directionE > 0 ? 0.9f : 0.1f;
  }

  using enn_Net::batchLearn;
  float batchLearn(const ebs_Object& samples, const ebs_FloatArr& targets,
                   const ebs_FloatArr& weights, const enn_LearnParam&) override {
    const auto& points = ebs_checkedCast<ebs_FloatArrArr>(samples);
    float best = 2;
    for (const ebs_FloatArr& point : points) {
      for (const float side : {-1.0f, 1.0f}) {
        Stump candidate;
        candidate.thresholdE = point[0] + 0.25f;
        candidate.directionE = side;
        float error = 0;
        for (int32_t i = 0; i < targets.size(); ++i) {
          if ((candidate.recallValue(points[i]) > 0.5f) != (targets[i] > 0.5f)) error += weights[i];
        }
        if (error < best) {
          best = error;
          thresholdE = candidate.thresholdE;
          directionE = side;
        }
      }
    }
    return best;
  }

  float thresholdE = 0;
  float directionE = 1;
};

EBS_DEFINE_UNLISTED_CLASS(Stump);

void Stump::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::thresholdE);
  s.copied(&Self::directionE);
}

// One logistic unit over one input: a threshold on a line.
enn_AdaBoostParam UnitBoosting(int32_t maxClassifiers, float learnFactor = 1) {
  enn_AdaBoostParam param;
  param.maxClassifiersE = maxClassifiers;
  enn_MlpNode& seed = param.seedNetE.create<enn_MlpNode>();
  seed.inNodes(1);
  param.seedLearnParamE.create<enn_MlpLearnParam>().learnFactorE = learnFactor;
  return param;
}

float Sum(const ebs_FloatArr& values) {
  float sum = 0;
  for (float value : values) sum += value;
  return sum;
}

// Points on a line, with the targets that `inside` gives them.
template <class Inside>
std::pair<ebs_FloatArrArr, ebs_FloatArr> LineSamples(Inside inside) {
  ebs_FloatArrArr samples;
  ebs_FloatArr targets;
  for (float x = -3; x <= 3; x += 0.5f) {
    samples.append(ebs_FloatArr{x});
    targets.append(inside(x) ? 0.9f : 0.1f);
  }
  return {samples, targets};
}

TEST(BoostedClassifier, BalancesTheClassesByDefault) {
  EXPECT_THAT(enn_classBalancedWeights(ebs_FloatArr{0.9f, 0.6f, 0.2f, 1}),
              ElementsAre(FloatEq(1 / 6.0f), FloatEq(1 / 6.0f), FloatEq(0.5f), FloatEq(1 / 6.0f)));
}

TEST(BoostedClassifier, ASeparableSetIsLearntByOneNetworkThatDecidesAlone) {
  const auto [samples, targets] = LineSamples([](float x) { return x > 0.2f; });
  enn_BoostedClassifier classifier;
  EXPECT_EQ(classifier.train(samples, targets, UnitBoosting(5)), 0);
  // Without error a network would weigh infinitely much: it stays the only one, with all weight.
  ASSERT_EQ(classifier.classifiers().size(), 1);
  EXPECT_THAT(classifier.alphas(), ElementsAre(1));
  for (int32_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(classifier.recallValue(samples[i]), targets[i] > 0.5f ? 1 : 0) << i;
  }
  EXPECT_EQ(classifier.inNodes(), 1);
}

TEST(BoostedClassifier, SeveralWeakNetworksTogetherLearnAnInterval) {
  const auto [samples, targets] = LineSamples([](float x) { return -1 < x && x < 1; });
  enn_AdaBoostParam param = UnitBoosting(20);
  param.seedNetE.create<Stump>();
  enn_BoostedClassifier classifier;
  EXPECT_EQ(classifier.train(samples, targets, param), 0);
  // No threshold alone does it, and each network's error is below a half.
  EXPECT_GT(classifier.classifiers().size(), 2);
  EXPECT_GT(*std::min_element(classifier.alphas().begin(), classifier.alphas().end()), 0);
  EXPECT_NEAR(Sum(classifier.alphas()), 1, 1e-6);
  EXPECT_NEAR(Sum(classifier.sampleWeights()), 1, 1e-6);
  for (int32_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(classifier.recallValue(samples[i]) > 0.5f, targets[i] > 0.5f) << i;
  }
}

TEST(BoostedClassifier, StopsAtAWeakNetworkThatEarnsTooLittle) {
  const ebs_FloatArrArr samples = {{-1}, {-0.5f}, {0.5f}, {1}};
  const ebs_FloatArr targets = {0.1f, 0.1f, 0.9f, 0.9f};
  enn_BoostedClassifier classifier;
  // Nothing is kept: the error is that of voting 0 everywhere, the weight of the positives.
  EXPECT_EQ(classifier.train(samples, targets, UnitBoosting(0)), 0.5f);
  EXPECT_TRUE(classifier.classifiers().empty());
  // A unit that cannot learn outputs 0.5 and is wrong on every positive: its weight is 0.
  enn_AdaBoostParam param = UnitBoosting(3, 0);
  param.minWeightE = 0.01f;
  EXPECT_EQ(classifier.train(samples, targets, param), 0.5f);
  EXPECT_TRUE(classifier.classifiers().empty());
  // Kept at weight 0, such units leave the classifier voting 0 rather than NaN.
  param.minWeightE = 0;
  classifier.train(samples, targets, param);
  EXPECT_EQ(classifier.classifiers().size(), 3);
  EXPECT_THAT(classifier.alphas(), ElementsAre(0, 0, 0));
  EXPECT_EQ(classifier.recallValue(samples[3]), 0);
}

// Starting weights of 1 each sum to 4: a unit wrong on two samples has the error 2, for which the
// boosting weight is undefined. It is dropped rather than turning every weight into NaN.
TEST(BoostedClassifier, DropsAWeakNetworkWhoseErrorExceedsOne) {
  const ebs_FloatArrArr samples = {{-1}, {-0.5f}, {0.5f}, {1}};
  const ebs_FloatArr targets = {0.1f, 0.1f, 0.9f, 0.9f};
  enn_BoostedClassifier classifier;
  const float error =
      classifier.train(samples, targets, ebs_FloatArr{1, 1, 1, 1}, UnitBoosting(3, 0));
  EXPECT_TRUE(classifier.classifiers().empty());
  EXPECT_EQ(error, 2);
  EXPECT_EQ(classifier.recallValue(samples[3]), 0);
}

TEST(BoostedClassifier, CopiesKeepTheWeakNetworksAndStreamsDropThem) {
  const auto [samples, targets] = LineSamples([](float x) { return x > 0.2f; });
  enn_BoostedClassifier classifier;
  classifier.train(samples, targets, UnitBoosting(5));
  const enn_BoostedClassifier copy(classifier);
  ASSERT_EQ(copy.classifiers().size(), 1);
  EXPECT_NE(copy.classifiers()[0].get(), classifier.classifiers()[0].get());
  EXPECT_EQ(copy.recallValue(samples.back()), 1);

  const std::string text = TextOf(classifier);
  EXPECT_EQ(text, "enn_BoostedClassifier 1.01\nenn_BoostedClassifier version = 1.00\n");
  EXPECT_TRUE(Parse<enn_BoostedClassifier>(text).classifiers().empty());
  EXPECT_TRUE(Parse<enn_BoostedClassifier>(BinaryOf(classifier)).classifiers().empty());
}

TEST(BoostedClassifier, RefusesParametersItCannotTrainWith) {
  // Named references, since a lambda cannot capture a structured binding before C++20.
  const auto line = LineSamples([](float x) { return x > 0; });
  const ebs_FloatArrArr& samples = line.first;
  const ebs_FloatArr& targets = line.second;
  enn_BoostedClassifier classifier;
  classifier.train(samples, targets, UnitBoosting(2));
  EXPECT_TOOLKIT_ERROR(
      classifier.batchLearn(samples, targets, enn_MlpLearnParam()),
      "ebs_Object& enn_AdaBoostParam::operator=( const ebs_Object& objectA ) : cannot convert "
      "class 'enn_MlpLearnParam&' into 'enn_AdaBoostParam&'");
  enn_AdaBoostParam param = UnitBoosting(2);
  param.seedNetE.release();
  EXPECT_TOOLKIT_ERROR(classifier.train(samples, targets, param), "needs a seed network");
  EXPECT_TOOLKIT_ERROR(
      classifier.train(samples, ebs_FloatArr{1}, ebs_FloatArr{1, 1}, UnitBoosting(2)),
      "do not match");
  // A seed that cannot be trained fails in the first step, and the trained classifier stays.
  param = UnitBoosting(2);
  param.seedNetE = enn_FastMlpNet();
  EXPECT_TOOLKIT_ERROR(classifier.train(samples, targets, param),
                       "Function is not available in enn_FastMlpNet");
  EXPECT_EQ(classifier.classifiers().size(), 1);
  EXPECT_EQ(classifier.alphas().size(), 1);
  EXPECT_TOOLKIT_ERROR(classifier.recall(samples[0]),
                       "This function is not available in enn_BoostedClassifier");
}

TEST(AdaBoostParam, EqualsAnyOfItsClassAndCopiesItsSeed) {
  const enn_AdaBoostParam param = UnitBoosting(4);
  const enn_AdaBoostParam copy(param);
  EXPECT_EQ(copy.maxClassifiersE, 4);
  EXPECT_NE(copy.seedNetE.get(), param.seedNetE.get());
  EXPECT_TRUE(copy.seedNetE.as<enn_MlpNode>());
  EXPECT_EQ(enn_AdaBoostParam(), param);
  const auto read = Parse<enn_AdaBoostParam>(TextOf(param));
  EXPECT_EQ(TextOf(read), TextOf(param));
}

}  // namespace
}  // namespace pictor
