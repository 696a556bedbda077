// A classifier that combines weak networks by AdaBoost: each weak network is a copy of a seed
// network trained on the samples as the boosting weighs them, its vote (an output above 0.5) is
// weighted by how well it did, and the classifier's value is the weighted sum of the votes.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/enn/net.h"

namespace pictor {

// What a boosting run takes: the seed network with its learning parameter, at most how many weak
// networks to keep, and the least weight that a weak network must earn to be kept.
class enn_AdaBoostParam : public ebs_Object {
  EBS_CLASS(enn_AdaBoostParam, ebs_Object);

 public:
  enn_AdaBoostParam() = default;

  // A copy of another object, which must be an enn_AdaBoostParam: otherwise this throws the
  // "cannot convert class" error.
  explicit enn_AdaBoostParam(const ebs_Object& other) { assignFrom(other); }

  int32_t maxClassifiersE = 0;
  float minWeightE = 0;
  ebs_ObjectRef seedNetE;         // an enn_Net that can learn from weighted activities
  ebs_ObjectRef seedLearnParamE;  // the enn_LearnParam of its training
};

// Copies take the weak networks along. Streams hold none of them: a stored classifier is read
// back untrained.
class enn_BoostedClassifier : public enn_Net {
  EBS_CLASS(enn_BoostedClassifier, enn_Net);

 public:
  enn_BoostedClassifier() = default;

  // The first weak network's, or 0 without any.
  int32_t inNodes() const override;
  int32_t outNodes() const override { return 1; }

  // The sum of the weights of the weak networks whose output for the input is above 0.5. The
  // weights sum to 1, so this lies in [0, 1].
  float recallValue(const ebs_Object& input) const override;

  // Boosts towards the target activities of the samples (an array object, see enn_getElement),
  // starting from the given sample weights or from weights that give both classes (targets above
  // 0.5 and the others) half the total. Returns the weighted error of the result under the starting
  // weights. Throws, changing nothing, when the parameter has no seed network or learning parameter
  // or the sizes disagree.
  float train(const ebs_Object& samples, const ebs_FloatArr& targets, const ebs_FloatArr& weights,
              const enn_AdaBoostParam& param);
  float train(const ebs_Object& samples, const ebs_FloatArr& targets,
              const enn_AdaBoostParam& param);

  // The same through the network interface, where the parameter must be an enn_AdaBoostParam.
  using enn_Net::batchLearn;
  float batchLearn(const ebs_Object& samples, const ebs_FloatArr& targets,
                   const ebs_FloatArr& weights, const enn_LearnParam& param) override;
  float batchLearn(const ebs_Object& samples, const ebs_FloatArr& targets,
                   const enn_LearnParam& param) override;

  const ebs_ObjectArr& classifiers() const { return classifiersE; }
  const ebs_FloatArr& alphas() const { return alphasE; }

  // The boosting weights of the samples after the last step that was kept.
  const ebs_FloatArr& sampleWeights() const { return sampleWeightsE; }

 private:
  ebs_ObjectArr classifiersE;  // enn_Net objects
  ebs_FloatArr alphasE;
  ebs_FloatArr sampleWeightsE;
};

// Weights that give the targets above 0.5 one half of the total and the others the other half.
ebs_FloatArr enn_classBalancedWeights(const ebs_FloatArr& targets);

}  // namespace pictor
