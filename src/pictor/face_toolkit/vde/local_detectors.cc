#include "pictor/face_toolkit/vde/local_detectors.h"

#include <cfloat>
#include <cmath>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/pose.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(vde_LocalDetector);
EBS_DEFINE_CLASS(vde_LocalDetectorPrlArr);
EBS_DEFINE_CLASS(vde_LocalDetectorSequence);
EBS_DEFINE_CLASS(vde_LocalPoseDetector);

namespace {

constexpr const char* kParallelProcess =
    "float vde_LocalDetectorPrlArr::process( const eim_Image& imageA, const egp_SpatialGraph& "
    "inGraphA, egp_SpatialGraph& outGraphA ) const";
constexpr const char* kSequenceProcess = "float vde_LocalDetectorSequence::process( .... )";
constexpr const char* kPoseProcess = "float vde_LocalPoseDetector::process( .... )";

// The mean of the members' nominal poses; (0, 0) without members.
ets_Float2DVec meanPose(const ebs_ObjectList& members) {
  ets_Float2DVec sum;
  for (int32_t i = 0; i < members.size(); ++i) {
    if (const auto* member = members.objectPtr(i).as<vde_LocalDetector>()) {
      sum += member->nominalPose();
    }
  }
  if (members.size() == 0) return sum;
  // In double, so that the mean is rounded once.
  const double factor = 1.0 / members.size();
  return {static_cast<float>(sum.x * factor), static_cast<float>(sum.y * factor)};
}

// Adds the graph's nodes and matrix, weighted, into the sums; nodes meet their twins by id.
void addWeighted(const egp_SpatialGraph& graph, float weight, egp_SpatialGraph& sum,
                 ebs_FloatArr& weights, ets_Float3DMat& matrixSum) {
  matrixSum += weight * graph.principalMatE;
  for (const egp_SpatialNode& node : graph.nodes()) {
    const int32_t index = sum.nodeIndex(node.idE);
    if (index >= 0) {
      sum.node(index).posE += weight * node.posE;
      weights[index] += weight;
      continue;
    }
    egp_SpatialNode& added = sum.appendNode();
    added.assignFrom(node);
    added.posE = weight * node.posE;
    weights.append(weight);
  }
}

}  // namespace

void vde_LocalDetector::describe(ebs_Schema<Self>&) {}

float vde_LocalDetector::process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                                 egp_SpatialGraph& outGraph) const {
  const auto* bytes = ebs_cast<eim_ByteImage>(&image);
  if (!bytes) {
    throw ert_Error("%s:\n%s is not handled in %s",
                    "float vde_LocalDetector::process( const eim_Image& imageA, const "
                    "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const",
                    image.className(), className());
  }
  return process(*bytes, inGraph, outGraph);
}

float vde_LocalDetector::process(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
                                 egp_SpatialGraph& outGraph) const {
  return process(static_cast<const eim_Image&>(image), inGraph, outGraph);
}

void vde_LocalDetectorPrlArr::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("arr = ", &Self::arrE);
  s.field("fusion method = ", &Self::fusionMethodE).since(101);
}

const ebs_ObjectList& vde_LocalDetectorPrlArr::members() const {
  if (arrE.empty()) throw ert_Error("%s:\narray is empty", kParallelProcess);
  const auto* list = arrE.as<ebs_ObjectList>();
  if (!list) throw ert_Error("%s:\nwrong array object (%s)", kParallelProcess, arrE->className());
  if (list->size() == 0) throw ert_Error("%s:\narray is empty", kParallelProcess);
  return *list;
}

ets_Float2DVec vde_LocalDetectorPrlArr::nominalPose() const {
  const auto* list = arrE.as<ebs_ObjectList>();
  return list ? meanPose(*list) : ets_Float2DVec();
}

float vde_LocalDetectorPrlArr::process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                                       egp_SpatialGraph& outGraph) const {
  const ebs_ObjectList& list = members();
  const bool maxConf = fusionMethodE == "" || fusionMethodE == "max conf";
  const bool append = fusionMethodE == "append nodes";
  const bool fuse = fusionMethodE == "fuse graphs";

  egp_SpatialGraph result;
  float confidence = -FLT_MAX;
  double confidenceSum = 0;
  ebs_FloatArr weights;
  ets_Float3DMat matrixSum;
  float weightSum = 0;
  int32_t fused = 0;
  for (int32_t i = 0; i < list.size(); ++i) {
    const auto* member = list.objectPtr(i).as<vde_LocalDetector>();
    if (!member) {
      // A list entry may hold no object at all; it is named "NULL" rather than read through.
      const ebs_ObjectPtr& object = list.objectPtr(i);
      throw ert_Error("%s:\narray contains wrong detector object (%s)", kParallelProcess,
                      object ? object->className() : "NULL");
    }
    egp_SpatialGraph found;
    const float memberConfidence = member->process(image, inGraph, found);
    if (maxConf) {
      if (memberConfidence > confidence) {
        confidence = memberConfidence;
        result = found;
      }
    } else if (append) {
      if (i == 0) {
        result = found;
      } else {
        for (const egp_SpatialNode& node : found.nodes()) result.appendNode().assignFrom(node);
      }
      confidenceSum += memberConfidence;
    } else if (memberConfidence > 0) {
      addWeighted(found, memberConfidence, result, weights, matrixSum);
      weightSum += memberConfidence;
      ++fused;
    }
  }
  // The method is judged once every member has run, so that a wrong member is reported first.
  if (!maxConf && !append && !fuse) {
    throw ert_Error("%s:\nUnhandled fusion method '%s'", kParallelProcess, fusionMethodE);
  }
  if (append) confidence = static_cast<float>(confidenceSum / list.size());
  if (fuse) {
    // Divided, not multiplied by the reciprocal, which would round twice.
    for (int32_t n = 0; n < result.nodeCount(); ++n) {
      ets_Float3DVec& position = result.node(n).posE;
      position = {position.x / weights[n], position.y / weights[n], position.z / weights[n]};
    }
    ets_Float3DMat matrix;
    if (weightSum > 0) {
      for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) matrix.m[r][c] = matrixSum.m[r][c] / weightSum;
      }
    }
    result.principalMatE = matrix;
    confidence = weightSum / (fused > 0 ? fused : 1);
  }
  if (confidence < 0) {
    outGraph = inGraph;
    return 0;
  }
  outGraph = result;
  return confidence;
}

void vde_LocalDetectorSequence::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("sequence = ", &Self::sequenceE);
}

ets_Float2DVec vde_LocalDetectorSequence::nominalPose() const { return meanPose(sequenceE); }

float vde_LocalDetectorSequence::process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                                         egp_SpatialGraph& outGraph) const {
  egp_SpatialGraph refined = inGraph;
  double confidenceSum = 0;
  for (int32_t i = 0; i < sequenceE.size(); ++i) {
    const auto* member = sequenceE.objectPtr(i).as<vde_LocalDetector>();
    if (!member) {
      // As in the parallel set, an empty entry is named "NULL".
      const ebs_ObjectPtr& object = sequenceE.objectPtr(i);
      throw ert_Error("%s:\nsequenceE[%i] is %s (must be vde_LocalDetector)", kSequenceProcess, i,
                      object ? object->className() : "NULL");
    }
    confidenceSum += member->process(image, refined, refined);
  }
  outGraph = refined;
  return sequenceE.size() == 0 ? 0 : static_cast<float>(confidenceSum / sequenceE.size());
}

void vde_LocalPoseDetector::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("detector =             ", &Self::detectorE);
  s.field("node id map =          ", &Self::nodeIdMapE);
  s.field("enforce pan symmetry = ", &Self::enforcePanSymmetryE);
  s.field("tilt dev =             ", &Self::tiltDevE);
  s.field("pan dev =              ", &Self::panDevE);
  s.afterRead([](Self& self) {
    if (const auto* registry = self.nodeIdMapE.as<ebs_IntAssoc>()) {
      self.nodeIdMapE = self.idMap(*registry);
    }
  });
}

const vde_LocalDetector& vde_LocalPoseDetector::detector() const {
  const auto* detector = detectorE.as<vde_LocalDetector>();
  if (!detector) throw ert_Error("%s:\nMissing or incorrect detector object", kPoseProcess);
  return *detector;
}

ets_Float2DVec vde_LocalPoseDetector::nominalPose() const {
  const auto* detector = detectorE.as<vde_LocalDetector>();
  ets_Float2DVec pose = detector ? detector->nominalPose() : ets_Float2DVec();
  if (enforcePanSymmetryE) pose.y = 0;
  return pose;
}

float vde_LocalPoseDetector::process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                                     egp_SpatialGraph& outGraph) const {
  const vde_LocalDetector& worker = detector();
  const ets_Float3DVec pose = vde_poseVec(inGraph.principalMatE, vde_CONVENTION_0);
  const ets_Float2DVec nominal = worker.nominalPose();
  if (std::fabs(nominal.x - pose.x) > tiltDevE) {
    outGraph = inGraph;
    return 0;
  }
  egp_SpatialGraph result;
  float confidence = -FLT_MAX;
  if (std::fabs(nominal.y - pose.y) <= panDevE) confidence = worker.process(image, inGraph, result);
  if (enforcePanSymmetryE && std::fabs(nominal.y + pose.y) <= panDevE) {
    egp_SpatialGraph mirrored = inGraph;
    mirrorNodeIds(mirrored);
    const float mirroredConfidence = worker.process(image, mirrored, mirrored);
    mirrorNodeIds(mirrored);
    if (mirroredConfidence > confidence) {
      result = mirrored;
      confidence = mirroredConfidence;
    }
  }
  if (confidence < 0) {
    outGraph = inGraph;
    return 0;
  }
  outGraph = result;
  return confidence;
}

void vde_LocalPoseDetector::mirrorNodeIds(egp_SpatialGraph& graph) const {
  const auto* pairs = nodeIdMapE.as<ebs_IntArr>();
  if (!pairs) {
    throw ert_Error("%s:\ninvalid node id map",
                    "void vde_LocalPoseDetector::mirrorNodeIds( egp_SpatialGraph& graphA ) const");
  }
  for (egp_SpatialNode& node : graph.nodes()) {
    for (int32_t i = 0; i < pairs->size(); ++i) {
      if ((*pairs)[i] != node.idE) continue;
      // An odd-sized map has no partner for its last entry.
      if ((i ^ 1) < pairs->size()) node.idE = (*pairs)[i ^ 1];
      break;
    }
  }
  vde_mirrorPoseMat(graph.principalMatE, vde_CONVENTION_0);
}

ebs_String vde_mirroredName(const ebs_String& name) {
  // A name with "####" of its own would come back changed; callers refuse such names.
  ebs_String mirrored = name;
  mirrored.replace("Left", "####");
  mirrored.replace("Right", "Left");
  mirrored.replace("####", "Right");
  return mirrored;
}

ebs_IntArr vde_LocalPoseDetector::idMap(const ebs_IntAssoc& registry) const {
  constexpr const char* kSignature =
      "ebs_IntArr vde_LocalPoseDetector::idMap( const ebs_IntAssoc& assocA ) const";
  ebs_IntArr pairs;
  for (int32_t position = 0; position < registry.size(); ++position) {
    const ebs_String& name = registry.stringAt(position);
    if (!name.contains("Left")) continue;
    if (name.contains("####")) {
      throw ert_Error("%s:\npartial string '####' is used as indentifyer in node registry",
                      kSignature);
    }
    int32_t partnerId = 0;
    if (!registry.key(vde_mirroredName(name), partnerId)) continue;
    const int32_t id = registry.keyAt(position);
    const bool known = pairs.count(id) > 0;
    if (!known) {
      pairs.append(id);
      pairs.append(partnerId);
    } else if (pairs.count(partnerId) == 0) {
      throw ert_Error("%s:\nid mismatch (%i, %i)", kSignature, id, partnerId);
    }
  }
  return pairs;
}

}  // namespace pictor
