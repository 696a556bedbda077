// The perceptron's units, layers and network: their data, recall and stream forms. Training is in
// mlp_training.cc, drawing in mlp_paint.cc.
#include "pictor/face_toolkit/enn/mlp_net.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/enn/fast_mlp_net.h"
#include "pictor/face_toolkit/enn/samples.h"
#include "pictor/face_toolkit/ert/format.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"

namespace pictor {
namespace {

// Every layer draws its first weights from this state.
constexpr int32_t kInitialSeed = 0x1234;

// Draws map the generator's 16-bit states to [-1, 1).
constexpr float kHalfRange = 32768;

// The activator type that old streams name before a unit's or layer's data. Every unit is
// logistic now, so the type is checked and forgotten.
struct StoredActivator {
  void read(esm_InStream& in) {
    if (!in.isText()) {
      in.value<int32_t>();
      return;
    }
    ebs_String name;
    name.readWord(in);
    enn_activatorType(name);
  }
};

}  // namespace

EBS_DEFINE_CLASS(enn_MlpNode);
EBS_DEFINE_CLASS(enn_MlpLayer);
EBS_DEFINE_CLASS(enn_MlpNet);

int32_t enn_random16(int32_t state) {
  constexpr uint32_t kTaps = 0x8013;
  constexpr int kSteps = 16;
  // The state's bits above the sixteenth take part in the first shift only.
  auto bits = static_cast<uint32_t>(state);
  if (bits == 0) bits = 1;
  for (int i = 0; i < kSteps; ++i) {
    const uint32_t feedback = __builtin_parity(bits & kTaps);
    bits = (bits >> 1 & 0xffff) | feedback << 15;
  }
  return static_cast<int32_t>(bits);
}

// The unit.

void enn_MlpNode::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.dropped<StoredActivator>("activator type =").until(100);
  s.field("threshold =      ", &Self::thresholdE);
  s.field("weight arr =     ", &Self::weightsE);
  s.tightConvertText();
}

void enn_MlpNode::inNodes(int32_t count) {
  if (count == weightsE.size()) return;
  weightsE.size(count);
  weightsE.fill(0);
  // The previous changes belonged to the old weights; kept, a momentum step would add them to
  // other weights, or read past them.
  momentumE.release();
}

float enn_MlpNode::recallValue(const ebs_Object& input) const {
  return activity(
      enn_floatInput(input, "float enn_MlpNode::recallValue( const ebs_Object& inObjA ) const: "));
}

float enn_MlpNode::activity(const ebs_FloatArr& input) const {
  // The product runs over the weights; a shorter input would be read past its end.
  if (input.size() < weightsE.size()) {
    throw ert_Error(
        "float enn_MlpNode::activity( const ebs_FloatArr& inArrA ) const: inArrA.size() '%i' < "
        "number of weights '%i'",
        input.size(), weightsE.size());
  }
  const float sum = ebs_dotProduct(input.data(), weightsE.data(), weightsE.size());
  activityE = ets_fastFermi(sum - thresholdE);
  return activityE;
}

int32_t enn_MlpNode::randomize(int32_t seed) {
  for (float& weight : weightsE) {
    seed = enn_random16(seed);
    weight = (static_cast<float>(seed) - kHalfRange) / kHalfRange;
  }
  thresholdE = 0;
  thresholdChangeE = 0;
  momentumE.release();
  return seed;
}

// The layer.

void enn_MlpLayer::describe(ebs_Schema<Self>& s) {
  s.version(102, ebs_VersionForm::kBareValue);
  s.writer([](const Self& self, esm_OutStream& out) {
    // Checked after the class header, before the version and the counts.
    if (!self.prenatal() && self.nodesE.size() != self.outNodesE) {
      self.classId().write(out);
      throw ert_Error(
          "esm_OutStream& enn_MlpLayer::write( esm_OutStream& outA ) const: nodeArrE.size() '%i' "
          "!= outNodesE '%i'",
          self.nodesE.size(), self.outNodesE);
    }
    self.writeListed(out);
  });
  s.custom(&Self::writeNodes, &Self::readNodes);
  s.copied(&Self::inNodesE);
  s.copied(&Self::outNodesE);
  s.copied(&Self::nodesE);
  s.copied(&Self::outputE);
  s.tightConvertText();
}

void enn_MlpLayer::writeNodes(esm_OutStream& out) const {
  out.label(" innodes = ") << inNodesE;
  out.label(" outnodes = ") << outNodesE;
  if (out.isText()) {
    if (prenatal()) {
      out.label(" prenatal\n");
      return;
    }
    out.label("\n");
    for (int32_t i = 0; i < nodesE.size(); ++i) {
      out.label(ert_format("node %i: ", i)) << nodesE[i];
      out.label("\n");
    }
    return;
  }
  out << nodesE.size();
  for (const enn_MlpNode& node : nodesE) out << node;
}

void enn_MlpLayer::readNodes(esm_InStream& in, int32_t version) {
  constexpr const char* kRead = "esm_InStream& enn_MlpLayer::read( esm_InStream& inA )";
  in.label("innodes =") >> inNodesE;
  in.label("outnodes =") >> outNodesE;
  if (inNodesE < 0 || outNodesE < 0) {
    in.parseError("%s: innodes '%i' or outnodes '%i' is negative", kRead, inNodesE, outNodesE);
  }
  if (version == 101) {
    in.label("activator type =");
    in.value<StoredActivator>();
  }
  nodesE.release();
  if (in.isText()) {
    if (!in.match("prenatal")) {
      in.checkCount(outNodesE);
      nodesE.size(outNodesE);
      for (int32_t i = 0; i < outNodesE; ++i) in.label(ert_format("node %i:", i)) >> nodesE[i];
    }
  } else {
    nodesE.size(in.readCount());
    for (enn_MlpNode& node : nodesE) in >> node;
  }
  // Recall and training rely on every unit having one weight per input.
  if (!prenatal() && nodesE.size() != outNodesE) {
    in.parseError("%s: %i nodes where outnodes is %i", kRead, nodesE.size(), outNodesE);
  }
  for (const enn_MlpNode& node : nodesE) {
    if (node.inNodes() != inNodesE) {
      in.parseError("%s: a node has %i weights where innodes is %i", kRead, node.inNodes(),
                    inNodesE);
    }
  }
  // A layer without units sizes its output when it gets them, so that a stored count sizes nothing
  // before units have shown that the data holds it.
  if (!prenatal()) outputE.size(outNodesE);
}

void enn_MlpLayer::inNodes(int32_t count) {
  if (count <= 0) {
    throw ert_Error(
        "void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '%i' need to be larger than zero",
        count);
  }
  if (count == inNodesE) return;
  inNodesE = count;
  nodesE.release();
}

void enn_MlpLayer::outNodes(int32_t count) {
  if (count <= 0) {
    throw ert_Error(
        "void enn_MlpLayer::outNodes( int32 outNodesA ): outNodesA = '%i' need to be larger than "
        "zero",
        count);
  }
  if (count == outNodesE) return;
  outNodesE = count;
  nodesE.release();
}

void enn_MlpLayer::createNodes() {
  if (nodesE.size() != outNodesE) {
    nodesE.release();
    nodesE.size(outNodesE);
  }
  for (enn_MlpNode& node : nodesE) node.inNodes(inNodesE);
  outputE.size(outNodesE);
}

int32_t enn_MlpLayer::randomize(int32_t seed) {
  if (nodesE.size() != outNodesE || prenatal()) createNodes();
  for (enn_MlpNode& node : nodesE) seed = node.randomize(seed);
  return seed;
}

const ebs_FloatArr& enn_MlpLayer::recall(const ebs_FloatArr& input) {
  if (input.size() != inNodesE) {
    throw ert_Error(
        "const ebs_FloatArr& enn_MlpLayer::recall( const ebs_FloatArr& inArrA ) const:size inArrA "
        "'%i' differs from inNodesE '%i'",
        input.size(), inNodesE);
  }
  if (prenatal() || nodesE.size() != outNodesE) randomize(kInitialSeed);
  outputE.size(outNodesE);
  for (int32_t i = 0; i < outNodesE; ++i) outputE[i] = nodesE[i].activity(input);
  return outputE;
}

// The network.

void enn_MlpNet::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.custom(&Self::writeLayers, &Self::readLayers);
  s.copied(&Self::inNodesE);
  // Layer by layer, so that the layers both networks have keep what a layer's assignment does not
  // take (the units' previous changes, the errors handed down).
  s.afterAssign([](Self& self, const Self& source) {
    const int32_t shared = std::min(self.layersE.size(), source.layersE.size());
    for (int32_t i = 0; i < shared; ++i) self.layersE[i] = source.layersE[i];
    for (int32_t i = shared; i < source.layersE.size(); ++i) self.layersE.append(source.layersE[i]);
    while (self.layersE.size() > source.layersE.size())
      self.layersE.remove(self.layersE.size() - 1);
  });
  s.assignFrom<enn_FastMlpNet>(&Self::convertFrom);
  s.tightConvertText();
}

void enn_MlpNet::writeLayers(esm_OutStream& out) const {
  out.field("innodes = ", inNodesE);
  if (!out.isText()) {
    out << layersE.size();
    for (const enn_MlpLayer& layer : layersE) out << layer;
    return;
  }
  for (int32_t i = 0; i < layersE.size(); ++i) {
    const enn_MlpLayer& layer = layersE[i];
    out.label(ert_format("layer %i: ", i));
    if (layer.prenatal()) {
      out.label("prenatal ") << layer.outNodes();
      out.label(" nodes ");
    } else {
      out << layer;
    }
    out.label("\n");
  }
  out.label("end_of_list\n");
}

void enn_MlpNet::readLayers(esm_InStream& in) {
  clear();
  in.field("innodes =", inNodesE);
  if (!in.isText()) {
    const int32_t count = in.readCount();
    for (int32_t i = 0; i < count; ++i) in >> addLayer();
    return;
  }
  for (int32_t i = 0; !in.matchOrEnd("end_of_list"); ++i) {
    in.expect(ert_format("layer %i:", i));
    if (in.match("prenatal")) {
      const auto outNodes = in.value<int32_t>();
      in.expect("nodes");
      // A layer that never had a size is written with 0 nodes.
      if (outNodes == 0) {
        addLayer();
      } else {
        addLayer(outNodes);
      }
    } else {
      in >> addLayer();
    }
  }
}

enn_MlpNet::enn_MlpNet(const enn_FastMlpNet& fast) : enn_MlpNet() { convertFrom(fast); }

int32_t enn_MlpNet::outNodes() const { return layersE.empty() ? 0 : layersE.back().outNodes(); }

void enn_MlpNet::inNodes(int32_t count) {
  if (count == inNodesE) return;
  if (!layersE.empty()) layersE[0].inNodes(count);
  inNodesE = count;
}

void enn_MlpNet::fixInputWidth(int32_t count) const {
  if (!layersE.empty()) layersE[0].inNodes(count);
  inNodesE = count;
}

enn_MlpLayer& enn_MlpNet::addLayer() {
  const int32_t inputs = layersE.empty() ? inNodesE : layersE.back().outNodes();
  enn_MlpLayer layer;
  if (inputs > 0) layer.inNodes(inputs);
  return layersE.append(std::move(layer));
}

// A count the layer refuses leaves it appended without a size.
enn_MlpLayer& enn_MlpNet::addLayer(int32_t outNodes) {
  enn_MlpLayer& layer = addLayer();
  layer.outNodes(outNodes);
  return layer;
}

const ebs_FloatArr& enn_MlpNet::recall(const ebs_Object& input) const {
  constexpr const char* kRecall =
      "const ebs_FloatArr& enn_MlpNet::recall( const ebs_Object& inObjA ) const: ";
  if (layersE.empty()) throw ert_Error("%snetwork has no layers", kRecall);
  if (outNodes() == 0) {
    throw ert_Error("%snetwork no output nodes specified (probalby untrained)", kRecall);
  }
  const ebs_FloatArr& values = enn_floatInput(input, kRecall);
  // An empty input leaves the width open, as a layer takes no count of 0.
  if (inNodesE == 0 && !values.empty()) fixInputWidth(values.size());
  const ebs_FloatArr* activities = &values;
  for (enn_MlpLayer& layer : layersE) activities = &layer.recall(*activities);
  return *activities;
}

void enn_MlpNet::clear() {
  layersE.clear();
  inNodesE = 0;
}

void enn_MlpNet::convertFrom(const enn_FastMlpNet& fast) {
  enn_MlpNet converted;
  converted.inNodes(fast.inNodes());
  converted.addLayer(fast.hiddenNodes());
  converted.addLayer(fast.outNodes());
  const float* stored = fast.weights().data();
  for (enn_MlpLayer& layer : converted.layersE) {
    layer.createNodes();
    for (enn_MlpNode& node : layer.nodes()) {
      for (float& weight : node.weightsE) weight = *stored++;
      node.thresholdE = *stored++;
    }
  }
  *this = std::move(converted);
}

}  // namespace pictor
