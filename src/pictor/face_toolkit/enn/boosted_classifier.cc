#include "pictor/face_toolkit/enn/boosted_classifier.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/enn/learn_param.h"
#include "pictor/face_toolkit/enn/samples.h"

namespace pictor {
namespace {

constexpr const char* kTrain =
    "float enn_BoostedClassifier::train( const ebs_Object& inObjA, const ebs_FloatArr& "
    "refActivityArrA, const ebs_FloatArr& weightArrA, const enn_AdaBoostParam& paramA )";

bool vote(float activity) { return activity > 0.5f; }

// The weight of the samples that the network gets wrong, with `wrong` saying which they are.
float weightedError(const enn_Net& net, const ebs_Object& samples, const ebs_FloatArr& targets,
                    const ebs_FloatArr& weights, ert_TmplArr<bool>& wrong) {
  wrong.size(targets.size());
  float error = 0;
  for (int32_t i = 0; i < targets.size(); ++i) {
    wrong[i] = vote(net.recallValue(enn_getElement(samples, i))) != vote(targets[i]);
    if (wrong[i]) error += weights[i];
  }
  return error;
}

// Multiplies every value by the single-precision reciprocal of their sum, unless that is 0 (the
// reciprocal would make them all NaN).
void normalize(ebs_FloatArr& values) {
  float sum = 0;
  for (float value : values) sum += value;
  if (sum == 0) return;
  const float reciprocal = 1 / sum;
  for (float& value : values) value *= reciprocal;
}

}  // namespace

EBS_DEFINE_CLASS(enn_AdaBoostParam);
EBS_DEFINE_CLASS(enn_BoostedClassifier);

void enn_AdaBoostParam::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelled);
  s.field("max classifiers =  ", &Self::maxClassifiersE);
  s.field("min weight =       ", &Self::minWeightE);
  s.field("seed network =     ", &Self::seedNetE);
  s.field("seed learn param = ", &Self::seedLearnParamE);
  s.equalsDerived();
}

// Assignment and clones carry the weak networks and their weights: a copy without them would
// vote 0 everywhere, so that a trained classifier stored by reference or cloned would be lost.
void enn_BoostedClassifier::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelled);
  s.copied(&Self::classifiersE);
  s.copied(&Self::alphasE);
  s.copied(&Self::sampleWeightsE);
}

ebs_FloatArr enn_classBalancedWeights(const ebs_FloatArr& targets) {
  const int32_t count = targets.size();
  int32_t positives = 0;
  for (float target : targets) positives += vote(target);
  ebs_FloatArr weights(count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t classSize = vote(targets[i]) ? positives : count - positives;
    weights[i] = static_cast<float>(0.5 / classSize);
  }
  return weights;
}

int32_t enn_BoostedClassifier::inNodes() const {
  return classifiersE.empty() ? 0 : classifiersE[0].object<enn_Net>().inNodes();
}

float enn_BoostedClassifier::recallValue(const ebs_Object& input) const {
  float sum = 0;
  for (int32_t i = 0; i < classifiersE.size(); ++i) {
    if (vote(classifiersE[i].object<enn_Net>().recallValue(input))) sum += alphasE[i];
  }
  return sum;
}

float enn_BoostedClassifier::train(const ebs_Object& samples, const ebs_FloatArr& targets,
                                   const enn_AdaBoostParam& param) {
  return train(samples, targets, enn_classBalancedWeights(targets), param);
}

float enn_BoostedClassifier::train(const ebs_Object& samples, const ebs_FloatArr& targets,
                                   const ebs_FloatArr& weights, const enn_AdaBoostParam& param) {
  const auto* seed = param.seedNetE.as<enn_Net>();
  const auto* learnParam = param.seedLearnParamE.as<enn_LearnParam>();
  if (!seed || !learnParam) {
    throw ert_Error("%s:\nthe parameter needs a seed network and its learn param", kTrain);
  }
  // Every target needs its weight and its sample, which are read by the target's index.
  if (weights.size() != targets.size() || enn_sampleCount(samples) < targets.size()) {
    throw ert_Error("%s:\n%i samples, %i targets and %i weights do not match", kTrain,
                    enn_sampleCount(samples), targets.size(), weights.size());
  }
  // Built aside and taken at the end, so that a weak network that fails to train leaves the
  // classifier as it was rather than with half-filled arrays, whose empty slots a recall would
  // read as networks.
  ebs_ObjectArr classifiers;
  ebs_FloatArr alphas;
  ebs_FloatArr sampleWeights = weights;
  ert_TmplArr<bool> wrong;
  for (int32_t step = 0; step < param.maxClassifiersE; ++step) {
    ebs_ObjectRef weak(*seed);
    auto& net = weak.object<enn_Net>();
    net.batchLearn(samples, targets, sampleWeights, *learnParam);
    const float error = weightedError(net, samples, targets, sampleWeights, wrong);
    if (error <= 0) {
      // A network without error would earn an infinite weight, beside which all others count for
      // nothing: it decides alone, and nothing is left to boost.
      classifiers.size(0);
      classifiers.append(std::move(weak));
      alphas = {1};
      break;
    }
    const auto alpha = static_cast<float>(0.5 * std::log((1.0 - error) / error));
    // Weights that sum to more than 1 can make the error exceed 1, and the weight NaN: such a
    // network earns nothing either.
    if (!(alpha >= param.minWeightE)) break;
    classifiers.append(std::move(weak));
    alphas.append(alpha);
    // The samples that this network gets wrong weigh more in the next step.
    const auto heavier = static_cast<float>(std::exp(alpha));
    const auto lighter = static_cast<float>(std::exp(-alpha));
    for (int32_t i = 0; i < sampleWeights.size(); ++i) {
      sampleWeights[i] *= wrong[i] ? heavier : lighter;
    }
    normalize(sampleWeights);
  }
  normalize(alphas);
  classifiersE = std::move(classifiers);
  alphasE = std::move(alphas);
  sampleWeightsE = std::move(sampleWeights);
  return weightedError(*this, samples, targets, weights, wrong);
}

float enn_BoostedClassifier::batchLearn(const ebs_Object& samples, const ebs_FloatArr& targets,
                                        const ebs_FloatArr& weights, const enn_LearnParam& param) {
  return train(samples, targets, weights, enn_AdaBoostParam(param));
}

float enn_BoostedClassifier::batchLearn(const ebs_Object& samples, const ebs_FloatArr& targets,
                                        const enn_LearnParam& param) {
  return batchLearn(samples, targets, enn_classBalancedWeights(targets), param);
}

}  // namespace pictor
