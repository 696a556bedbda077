// The evaluation form of a perceptron with one hidden layer: every weight in one flat array, and
// recall as two loops of dot products without node or layer objects.
//
// It is made from a trained two-layer enn_MlpNet, by assignment or by reading a stream that holds
// one, gives the same outputs as that network, and cannot be trained.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/enn/net.h"

namespace pictor {

class enn_MlpNet;

class enn_FastMlpNet : public enn_Net {
  EBS_CLASS(enn_FastMlpNet, enn_Net);

 public:
  enn_FastMlpNet() = default;

  // The network's two layers. Throws, changing nothing, unless it has exactly two layers with
  // their units.
  explicit enn_FastMlpNet(const enn_MlpNet& net);

  int32_t inNodes() const override { return inNodesE; }
  int32_t hiddenNodes() const { return hiddenNodesE; }
  int32_t outNodes() const override { return outNodesE; }

  // For each hidden unit its input weights and then its threshold, then the same for each output
  // unit over the hidden activities.
  const ebs_FloatArr& weights() const { return weightsE; }

  // Sets the counts and the weights, which must be as many as weights() describes; else throws,
  // changing nothing.
  void set(int32_t inNodes, int32_t hiddenNodes, int32_t outNodes, const ebs_FloatArr& weights);

  // Paints as the equal enn_MlpNet does.
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  // The input must be an ebs_FloatArr of inNodes() values.
  const ebs_FloatArr& recall(const ebs_Object& input) const override;

  // Both refuse: the fast form is for evaluation only.
  const ebs_FloatArr& learn(const ebs_Object& input, const ebs_FloatArr& reference,
                            const enn_LearnParam& param) override;
  float learn(const ebs_Object& input, float reference, const enn_LearnParam& param) override;

  void clear() override;

 private:
  void convertFrom(const enn_MlpNet& net);
  void readAny(esm_InStream& in);
  void sizeActivities();

  int32_t inNodesE = 0;
  int32_t hiddenNodesE = 0;
  int32_t outNodesE = 0;
  ebs_FloatArr weightsE;
  mutable ebs_FloatArr hiddenE;  // the activities of the last recall
  mutable ebs_FloatArr outE;
};

}  // namespace pictor
