// The multi-layer perceptron: layers of logistic units, each fed by the outputs of the layer
// before, trained by error back-propagation.
//
// A unit's activity is ets_fastFermi(w · x - threshold). A layer without units ("prenatal") gets
// them at its first recall, with weights drawn by enn_random16 from the seed 4660, so that networks
// built alike start alike. A network's first recall also fixes its input width, and its first
// training the width of its output when the last layer has none.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/enn/net.h"
#include "pictor/face_toolkit/ert/list.h"

namespace pictor {

class enn_FastMlpNet;
class enn_MlpLearnParam;

// The state after 16 steps of a 16-bit shift register with the taps 0x8013; 0 counts as 1.
int32_t enn_random16(int32_t state);

class enn_MlpNode : public enn_Node {
  EBS_CLASS(enn_MlpNode, enn_Node);

 public:
  enn_MlpNode() = default;

  int32_t inNodes() const override { return weightsE.size(); }
  int32_t outNodes() const override { return 1; }

  // A different count gives `count` weights of 0.
  void inNodes(int32_t count);

  // Paints into 128 × 128 pixels from (x, y) on.
  using enn_Node::paint;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  // Paints with the scales of its layer; a scale of 0 draws the weights as a unit vector and the
  // threshold at a tenth.
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width, int32_t height,
             float weightScale, float thresholdScale) const;

  // The input must be an ebs_FloatArr of at least inNodes() values; the first inNodes() count.
  float recallValue(const ebs_Object& input) const override;
  float activity(const ebs_FloatArr& input) const override;

  // The activity of the last recall.
  float lastActivity() const { return activityE; }

  // Draws every weight from the generator, continuing from `seed`, in [-1, 1); the threshold
  // becomes 0 and the momentum is forgotten. Returns the generator's last state.
  int32_t randomize(int32_t seed);

  // Recalls the input, then moves towards the reference. Returns the activity before the step.
  using enn_Node::learn;
  float learn(const ebs_Object& input, float reference, const enn_LearnParam& param) override;

  using enn_Node::batchLearn;
  float batchLearn(const ebs_Object& samples, const ebs_FloatArr& references,
                   const ebs_FloatArr& weights, const enn_LearnParam& param) override;

  // One step of back-propagation for the input of the last recall and the error of the node's
  // output. It adds each weight, as it was, times the error gradient to the matching entry of
  // `back` if there is one, and then moves the weights and the threshold.
  void adapt(const ebs_FloatArr& input, float outputError, float learnFactor, float decayFactor,
             float momentumFactor, ebs_FloatArr* back);

  ebs_FloatArr weightsE;
  float thresholdE = 0;

 private:
  ebs_FloatArr momentumE;  // the previous move of each weight; empty until momentum is used
  float thresholdChangeE = 0;
  mutable float activityE = 0;
};

class enn_MlpLayer : public enn_Layer {
  EBS_CLASS(enn_MlpLayer, enn_Layer);

 public:
  enn_MlpLayer() = default;

  int32_t inNodes() const override { return inNodesE; }
  int32_t outNodes() const override { return outNodesE; }

  // Both counts must be above 0, else they throw. A changed count removes the units.
  void inNodes(int32_t count);
  void outNodes(int32_t count);

  bool prenatal() const { return nodesE.empty(); }
  const ebs_FloatArr& output() const { return outputE; }
  const ert_TmplArr<enn_MlpNode>& nodes() const { return nodesE; }
  ert_TmplArr<enn_MlpNode>& nodes() { return nodesE; }

  // Gives the layer outNodes() units of inNodes() weights each.
  void createNodes();

  // Creates the units if needed and randomizes them in order, each continuing from the state that
  // the one before left. Returns the last state.
  int32_t randomize(int32_t seed);

  // Paints from (x, y) to the surface's right and bottom edges.
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  // The input must have inNodes() values. A layer without its units draws them first.
  const ebs_FloatArr& recall(const ebs_FloatArr& input) override;

  // Moves every unit for the input and the output errors of the last recall, and returns the
  // errors of the inputs: the back-propagated sums that the layer below takes as its output errors.
  const ebs_FloatArr& adapt(const ebs_FloatArr& input, const ebs_FloatArr& outputErrors,
                            float learnFactor, float decayFactor, float momentumFactor);

  void clear() override { nodesE.release(); }

 private:
  void writeNodes(esm_OutStream& out) const;
  void readNodes(esm_InStream& in, int32_t version);

  int32_t inNodesE = 0;
  int32_t outNodesE = 0;
  ert_TmplArr<enn_MlpNode> nodesE;  // empty, or outNodesE units
  ebs_FloatArr outputE;
  ebs_FloatArr backE;
};

class enn_MlpNet : public enn_Net {
  EBS_CLASS(enn_MlpNet, enn_Net);

 public:
  enn_MlpNet() = default;
  // The two layers of the fast form.
  explicit enn_MlpNet(const enn_FastMlpNet& fast);

  int32_t inNodes() const override { return inNodesE; }
  int32_t outNodes() const override;

  // A different count is also given to the first layer, which then loses its units.
  void inNodes(int32_t count);

  // Appends a layer without units, fed by the network's inputs or by the last layer, and with
  // `outNodes` units when that is given.
  enn_MlpLayer& addLayer();
  enn_MlpLayer& addLayer(int32_t outNodes);

  int32_t layerCount() const { return layersE.size(); }
  const enn_MlpLayer& layer(int32_t index) const { return layersE[index]; }
  enn_MlpLayer& layer(int32_t index) { return layersE[index]; }

  // Paints each layer in a band of its own, from (x, y) to the surface's right and bottom edges.
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  // The input must be an ebs_FloatArr. The first recall fixes the input width and draws the
  // weights of layers without units.
  const ebs_FloatArr& recall(const ebs_Object& input) const override;

  // One step of back-propagation for the input of the last recall and the errors of the outputs.
  void adapt(const ebs_FloatArr& input, const ebs_FloatArr& outputErrors,
             const enn_LearnParam& param);
  void adapt(const ebs_FloatArr& input, float outputError, const enn_LearnParam& param);

  const ebs_FloatArr& learn(const ebs_Object& input, const ebs_FloatArr& reference,
                            const enn_LearnParam& param) override;
  float learn(const ebs_Object& input, float reference, const enn_LearnParam& param) override;

  using enn_Net::batchLearn;
  float batchLearn(const ebs_Object& samples, const ebs_FloatArrArr& references,
                   const ebs_FloatArr& weights, const enn_LearnParam& param) override;
  float batchLearn(const ebs_Object& samples, const ebs_FloatArr& references,
                   const ebs_FloatArr& weights, const enn_LearnParam& param) override;

  void clear() override;

 private:
  void writeLayers(esm_OutStream& out) const;
  void readLayers(esm_InStream& in);
  void convertFrom(const enn_FastMlpNet& fast);
  void fixInputWidth(int32_t count) const;

  // A recall changes them: it fixes the input width and draws the weights of new layers.
  mutable ert_TmplList<enn_MlpLayer> layersE;  // from the input to the output
  mutable int32_t inNodesE = 0;
  ebs_FloatArr errorsE;  // the output errors of a training step
};

}  // namespace pictor
