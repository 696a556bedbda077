// Error back-propagation through the perceptron's logistic units: single steps and epochs over
// weighted sample sets.
#include <cfloat>

#include "pictor/face_toolkit/enn/learn_param.h"
#include "pictor/face_toolkit/enn/mlp_net.h"
#include "pictor/face_toolkit/enn/samples.h"

namespace pictor {
namespace {

float squaredError(float reference, float output) {
  return (output - reference) * (output - reference);
}

float squaredError(const ebs_FloatArr& reference, const ebs_FloatArr& output) {
  float sum = 0;
  for (int32_t j = 0; j < reference.size(); ++j) {
    const float difference = reference[j] - output[j];
    sum += difference * difference;
  }
  return sum;
}

// Trains the network on every sample in turn, each step's learning factor scaled by the sample's
// share of the weights, and repeats while the weighted squared error of an epoch falls below that
// of the one before. Returns the last epoch's error.
template <class Net, class References>
float trainInEpochs(Net& net, const ebs_Object& samples, const References& references,
                    const ebs_FloatArr& weights, const enn_LearnParam& param) {
  enn_MlpLearnParam step(param);
  const int32_t count = weights.size();
  if (enn_sampleCount(samples) < count || references.size() < count) {
    throw ert_Error(
        "float %s::batchLearn( const ebs_Object& inObjA, ... ): %i samples and %i references "
        "for %i weights",
        net.className(), enn_sampleCount(samples), references.size(), count);
  }
  // Weights that sum to 1 give an average step of the parameter's learning factor.
  const float baseFactor = static_cast<float>(count) * step.learnFactorE;
  float previousError = FLT_MAX;
  for (;;) {
    float error = 0;
    for (int32_t i = 0; i < count; ++i) {
      step.learnFactorE = baseFactor * weights[i];
      const auto& reference = references[i];
      const auto& output = net.learn(enn_getElement(samples, i), reference, step);
      error += weights[i] * squaredError(reference, output);
    }
    if (!(error < previousError)) return error;
    previousError = error;
  }
}

}  // namespace

// The unit.

void enn_MlpNode::adapt(const ebs_FloatArr& input, float outputError, float learnFactor,
                        float decayFactor, float momentumFactor, ebs_FloatArr* back) {
  // Each weight reads its input and writes its back error: neither may be shorter than the weights.
  if (input.size() < weightsE.size() || (back && back->size() < weightsE.size())) {
    throw ert_Error(
        "void enn_MlpNode::adapt( const ebs_FloatArr& inArrA, ... ): inArrA.size() '%i' < number "
        "of weights '%i'",
        input.size(), weightsE.size());
  }
  const float activity = activityE;
  // The factor (1 - a) is applied in double: stored networks were trained so.
  const float gradient =
      static_cast<float>(static_cast<double>(outputError * activity) * (1.0 - activity));
  const float rate = gradient * learnFactor;
  const bool useMomentum = momentumFactor != 0;
  // Changes kept from other weights (an assignment takes the weights but not their changes) are
  // started afresh like missing ones, rather than read past or added to the wrong weights.
  if (useMomentum && momentumE.size() != weightsE.size()) {
    momentumE.size(weightsE.size());
    momentumE.fill(0);
    thresholdChangeE = 0;
  }
  // With a factor of 0 its term is an exact 0, so one formula serves every combination.
  for (int32_t k = 0; k < weightsE.size(); ++k) {
    float& weight = weightsE[k];
    if (back) (*back)[k] += weight * gradient;
    const float move = rate * input[k];
    float change = move - weight * decayFactor;
    if (useMomentum) {
      change += momentumFactor * momentumE[k];
      momentumE[k] = move;
    }
    weight += change;
  }
  float thresholdChange = rate;
  if (useMomentum) {
    thresholdChange += momentumFactor * thresholdChangeE;
    thresholdChangeE = rate;
  }
  thresholdE -= thresholdChange + thresholdE * decayFactor;
}

float enn_MlpNode::learn(const ebs_Object& input, float reference, const enn_LearnParam& param) {
  const ebs_FloatArr& values = enn_floatInput(
      input,
      "float enn_MlpNode::learn( const ebs_Object& inObjA, float refActivityA, const "
      "enn_LearnParam& learnParamA ): ");
  const float before = activity(values);
  const enn_MlpLearnParam factors(param);
  adapt(values, reference - before, factors.learnFactorE, factors.decayFactorE,
        factors.momentumFactorE, nullptr);
  return before;
}

float enn_MlpNode::batchLearn(const ebs_Object& samples, const ebs_FloatArr& references,
                              const ebs_FloatArr& weights, const enn_LearnParam& param) {
  return trainInEpochs(*this, samples, references, weights, param);
}

// The layer.

const ebs_FloatArr& enn_MlpLayer::adapt(const ebs_FloatArr& input, const ebs_FloatArr& outputErrors,
                                        float learnFactor, float decayFactor,
                                        float momentumFactor) {
  constexpr const char* kAdapt =
      "enn_MlpLayer::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, float "
      "learnFactorA, float decayFactorA, float momentumFactorA )";
  if (nodesE.size() != outNodesE)
    throw ert_Error("%s:network has not been initialized yet", kAdapt);
  if (input.size() != inNodesE) {
    throw ert_Error("%s:inArrA.size() '%i' != inNodesE '%i'", kAdapt, input.size(), inNodesE);
  }
  // Each unit takes the error of its own output: a shorter array would be read past its end.
  if (outputErrors.size() != outNodesE) {
    throw ert_Error("%s:bpArrA.size() '%i' != outNodesE '%i'", kAdapt, outputErrors.size(),
                    outNodesE);
  }
  backE.size(inNodesE);
  backE.fill(0);
  for (int32_t i = 0; i < outNodesE; ++i) {
    nodesE[i].adapt(input, outputErrors[i], learnFactor, decayFactor, momentumFactor, &backE);
  }
  return backE;
}

// The network.

void enn_MlpNet::adapt(const ebs_FloatArr& input, const ebs_FloatArr& outputErrors,
                       const enn_LearnParam& param) {
  constexpr const char* kAdapt =
      "enn_MlpNet::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, const "
      "enn_LearnParam& learnParamA )";
  if (outputErrors.size() != outNodes()) {
    throw ert_Error("%s: bpArrA.size() = '%i' differs from the number of output nodes '%i'", kAdapt,
                    outputErrors.size(), outNodes());
  }
  const auto* factors = ebs_cast<enn_MlpLearnParam>(&param);
  if (!factors) throw ert_Error("%s: learnParamA '%s' is of wrong type", kAdapt, param.className());
  // Each layer learns from the activities that fed it in the last recall, and hands its inputs'
  // errors down.
  const ebs_FloatArr* errors = &outputErrors;
  for (int32_t i = layersE.size() - 1; i >= 0; --i) {
    const ebs_FloatArr& layerInput = i == 0 ? input : layersE[i - 1].output();
    errors = &layersE[i].adapt(layerInput, *errors, factors->learnFactorE, factors->decayFactorE,
                               factors->momentumFactorE);
  }
}

void enn_MlpNet::adapt(const ebs_FloatArr& input, float outputError, const enn_LearnParam& param) {
  if (outNodes() != 1) {
    throw ert_Error(
        "enn_MlpNet::adapt( const ebs_FloatArr& inArrA, float bpValueA, const enn_LearnParam& "
        "learnParamA ): number of output nodes '%i' is not 1",
        outNodes());
  }
  errorsE.size(1);
  errorsE[0] = outputError;
  adapt(input, errorsE, param);
}

const ebs_FloatArr& enn_MlpNet::learn(const ebs_Object& input, const ebs_FloatArr& reference,
                                      const enn_LearnParam& param) {
  constexpr const char* kLearn =
      "enn_MlpNet::learn( const ebs_Object& inObjA const ebs_FloatArr& refArrA, const "
      "enn_LearnParam& learnParamA )";
  const ebs_FloatArr& values = enn_floatInput(input, kLearn);
  // The first training fixes the output width. A network without layers has no last layer to
  // widen: it is left alone, and the recall below refuses it as it refuses any call.
  if (outNodes() == 0 && !layersE.empty()) layersE.back().outNodes(reference.size());
  const ebs_FloatArr& output = recall(values);
  if (output.size() != reference.size()) {
    throw ert_Error("%srefArrA.size() = '%i' differs from number of output nodes %i", kLearn,
                    reference.size(), output.size());
  }
  errorsE.size(reference.size());
  for (int32_t j = 0; j < reference.size(); ++j) errorsE[j] = reference[j] - output[j];
  adapt(values, errorsE, param);
  return output;
}

float enn_MlpNet::learn(const ebs_Object& input, float reference, const enn_LearnParam& param) {
  constexpr const char* kLearn =
      "enn_MlpNet::learn( const ebs_Object& inObjA float refActivityA, const enn_LearnParam& "
      "learnParamA )";
  if (outNodes() != 1) {
    throw ert_Error("%s: number of output nodes '%i' is not 1", kLearn, outNodes());
  }
  const ebs_FloatArr& values = enn_floatInput(input, kLearn);
  const float before = recallValue(values);
  adapt(values, reference - before, param);
  return before;
}

float enn_MlpNet::batchLearn(const ebs_Object& samples, const ebs_FloatArrArr& references,
                             const ebs_FloatArr& weights, const enn_LearnParam& param) {
  return trainInEpochs(*this, samples, references, weights, param);
}

float enn_MlpNet::batchLearn(const ebs_Object& samples, const ebs_FloatArr& references,
                             const ebs_FloatArr& weights, const enn_LearnParam& param) {
  return trainInEpochs(*this, samples, references, weights, param);
}

}  // namespace pictor
