#include "pictor/face_toolkit/enn/fast_mlp_net.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/enn/mlp_net.h"
#include "pictor/face_toolkit/enn/samples.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"

namespace pictor {
namespace {

constexpr const char* kFromMlpNet =
    "enn_FastMlpNet& enn_FastMlpNet::operator=( const enn_MlpNet& mlpNetA )";

// The number of weights and thresholds of a layer of `units` over `inputs`, in 64 bits.
int64_t layerWeights(int64_t inputs, int64_t units) { return units * (inputs + 1); }

// Fills `activities` with the layer's outputs for the inputs, and returns its weights' end.
const float* recallLayer(const float* inputs, int32_t inputCount, const float* weights,
                         ebs_FloatArr& activities) {
  for (float& activity : activities) {
    const float sum = ebs_dotProduct(inputs, weights, inputCount);
    activity = ets_fastFermi(sum - weights[inputCount]);
    weights += inputCount + 1;
  }
  return weights;
}

// Appends a layer's weights, each unit's followed by its threshold.
void appendLayer(const enn_MlpLayer& layer, int32_t index, int32_t inputs, ebs_FloatArr& weights) {
  if (layer.prenatal() || layer.nodes().size() != layer.outNodes()) {
    throw ert_Error("%s: layer %i has no nodes yet", kFromMlpNet, index);
  }
  for (const enn_MlpNode& node : layer.nodes()) {
    // The flat array has room for exactly `inputs` weights per unit: a unit with more or fewer
    // (as a stored network may have) would shift every later weight and threshold to another
    // unit, so such a network is refused rather than converted into a different one.
    if (node.inNodes() != inputs) {
      throw ert_Error("%s: a node of layer %i has %i weights for %i inputs", kFromMlpNet, index,
                      node.inNodes(), inputs);
    }
    for (float weight : node.weightsE) weights.append(weight);
    weights.append(node.thresholdE);
  }
}

}  // namespace

EBS_DEFINE_CLASS(enn_FastMlpNet);

void enn_FastMlpNet::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.field("in nodes =     ", &Self::inNodesE);
  s.field("hidden nodes = ", &Self::hiddenNodesE);
  s.field("out nodes =    ", &Self::outNodesE);
  s.field("weight arr =   ", &Self::weightsE);
  s.reader(&Self::readAny);
  s.afterRead([](Self& self) {
    // Recall trusts the counts to describe the weights.
    self.set(self.inNodesE, self.hiddenNodesE, self.outNodesE, self.weightsE);
  });
  s.afterAssign(&Self::sizeActivities);
  s.assignFrom<enn_MlpNet>(&Self::convertFrom);
  s.tightConvertText();
}

enn_FastMlpNet::enn_FastMlpNet(const enn_MlpNet& net) : enn_FastMlpNet() { convertFrom(net); }

void enn_FastMlpNet::set(int32_t inNodes, int32_t hiddenNodes, int32_t outNodes,
                         const ebs_FloatArr& weights) {
  const bool countsValid = inNodes >= 0 && hiddenNodes >= 0 && outNodes >= 0;
  const int64_t needed =
      countsValid ? layerWeights(inNodes, hiddenNodes) + layerWeights(hiddenNodes, outNodes) : -1;
  if (weights.size() != needed) {
    throw ert_Error(
        "void enn_FastMlpNet::set( int32 inNodesA, int32 hiddenNodesA, int32 outNodesA, const "
        "ebs_FloatArr& weightArrA ): %i, %i and %i nodes cannot have %i weights",
        inNodes, hiddenNodes, outNodes, weights.size());
  }
  if (&weights != &weightsE) weightsE = weights;
  inNodesE = inNodes;
  hiddenNodesE = hiddenNodes;
  outNodesE = outNodes;
  sizeActivities();
}

void enn_FastMlpNet::sizeActivities() {
  hiddenE.size(hiddenNodesE);
  outE.size(outNodesE);
}

void enn_FastMlpNet::convertFrom(const enn_MlpNet& net) {
  if (net.layerCount() != 2) {
    throw ert_Error("%s: the network has %i layers, but exactly 2 layers are required", kFromMlpNet,
                    net.layerCount());
  }
  const enn_MlpLayer& hidden = net.layer(0);
  const enn_MlpLayer& out = net.layer(1);
  ebs_FloatArr weights;
  appendLayer(hidden, 0, net.inNodes(), weights);
  appendLayer(out, 1, hidden.outNodes(), weights);
  set(net.inNodes(), hidden.outNodes(), out.outNodes(), weights);
}

void enn_FastMlpNet::readAny(esm_InStream& in) {
  const ebs_ClassId& stored = ebs_ClassId::peek(in);
  if (stored.isDerivedFrom(staticClassId())) {
    // Read aside, so that data which fails its checks leaves this network as it was.
    enn_FastMlpNet fresh;
    fresh.readListed(in);
    *this = fresh;
  } else if (stored.isDerivedFrom(enn_MlpNet::staticClassId())) {
    enn_MlpNet net;
    in >> net;
    convertFrom(net);
  } else {
    throw ert_Error(
        "esm_InStream& enn_FastMlpNet::read( esm_InStream& inA ): cannot read object '%s'",
        stored.name());
  }
}

const ebs_FloatArr& enn_FastMlpNet::recall(const ebs_Object& input) const {
  constexpr const char* kRecall =
      "const ebs_FloatArr& enn_FastMlpNet::recall( const ebs_Object& inObjA ) const: ";
  const ebs_FloatArr& values = enn_floatInput(input, kRecall);
  if (values.size() != inNodesE) {
    throw ert_Error("%sinObjA has %i values, but the network has %i inputs", kRecall, values.size(),
                    inNodesE);
  }
  const float* weights = recallLayer(values.data(), inNodesE, weightsE.data(), hiddenE);
  recallLayer(hiddenE.data(), hiddenNodesE, weights, outE);
  return outE;
}

const ebs_FloatArr& enn_FastMlpNet::learn(const ebs_Object&, const ebs_FloatArr&,
                                          const enn_LearnParam&) {
  throw ert_Error(
      "enn_FastMlpNet::learn( const ebs_Object& inObjA const ebs_FloatArr& refArrA, const "
      "enn_LearnParam& learnParamA )this network cannot be trained");
}

float enn_FastMlpNet::learn(const ebs_Object&, float, const enn_LearnParam&) {
  throw ert_Error(
      "enn_FastMlpNet::learn( const ebs_Object& inObjA float refActivityA, const enn_LearnParam& "
      "learnParamA ): this network cannot be trained");
}

void enn_FastMlpNet::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  enn_MlpNet(*this).paint(graphics, x, y);
}

void enn_FastMlpNet::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                           int32_t height) const {
  enn_MlpNet(*this).paint(graphics, x, y, width, height);
}

void enn_FastMlpNet::clear() {
  inNodesE = hiddenNodesE = outNodesE = 0;
  weightsE.release();
  hiddenE.release();
  outE.release();
}

}  // namespace pictor
