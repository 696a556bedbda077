#include "pictor/face_toolkit/vfr/landmarkers.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vbf/local_detectors.h"
#include "pictor/face_toolkit/vde/local_detectors.h"
#include "pictor/face_toolkit/vde/module_image.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vpf/local_detector.h"

namespace pictor {

EBS_DEFINE_CLASS(vfr_VdeLandmarker);
EBS_DEFINE_CLASS(vfr_VbfLandmarker);

namespace {

constexpr const char* kVdeInProcess = "void vfr_VdeLandmarker::inProcess() const";
constexpr const char* kVbfInProcess = "void vfr_VbfLandmarker::inProcess() const";

// Places the application's graph onto the landmarks through the nodes that both have: a
// mirror-capable rigid fit, then a linear radial-basis warp of what remains.
void placeSdkGraph(egp_SpatialGraph& sdk, const egp_SpatialGraph& landmarks, ege_RBFMap2D& map) {
  egp_rbfMap2DInit(sdk, landmarks, map, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  sdk.mapXY(map);
}

}  // namespace

void vfr_VdeLandmarker::describe(ebs_Schema<Self>& s) {
  s.version(105);
  s.field("detector =        ", &Self::detectorE);
  s.field("pose estimator =  ", &Self::poseEstimatorE).since(104);
  s.field("sdk graph =       ", &Self::sdkGraphE);
  s.field("depth sdk graph = ", &Self::depthSdkGraphE).since(105);
  s.field("conf exp =        ", &Self::confExpE).since(101);
  s.field("allow color =     ", &Self::allowColorE).since(103);
  s.afterRead([](Self& self, int32_t version) {
    if (version <= 101) self.convertOldDetector();
  });
}

void vfr_VdeLandmarker::convertOldDetector() {
  const auto* collection = detectorE.as<ebs_ObjectCollection>();
  if (!collection) return;
  vde_LocalDetectorSequence sequence;
  for (int32_t i = 0; i < collection->size(); ++i) {
    const ebs_Object& element = collection->object(i);
    if (ebs_cast<ebs_ObjectCollection>(&element)) {
      sequence.sequenceE.append(vpf_LocalDetector(element));
    } else if (ebs_cast<vde_LocalDetector>(&element)) {
      sequence.sequenceE.append(element);
    } else {
      throw ert_Error("%s:\nInvalid detector object (%s)",
                      "esm_InStream& vfr_VdeLandmarker::read( esm_InStream& inA )",
                      element.className());
    }
  }
  detectorE = sequence;
}

void vfr_VdeLandmarker::resolveFileRefs() {
  for (ebs_ObjectRef* ref : {&detectorE, &poseEstimatorE, &sdkGraphE}) {
    if (!ref->empty()) (*ref)->resolveFileRefs();
  }
}

void vfr_VdeLandmarker::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  const auto picture = vde_moduleImage(carrier.items(), allowColorE, kVdeInProcess);
  if (detectorE.empty()) throw ert_Error("%s:\ndetector is missing", kVdeInProcess);
  const auto* detector = detectorE.as<vde_LocalDetector>();
  if (!detector) {
    throw ert_Error("%s:\nIncorrect detector attached '%s'", kVdeInProcess, detectorE->className());
  }

  egp_SpatialGraph& graph = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const float confidence = detector->process(*picture, graph, graph);

  if (!poseEstimatorE.empty()) {
    const auto* estimator = poseEstimatorE.as<vde_PoseEstimator>();
    if (!estimator) {
      throw ert_Error("%s:\nIncorrect pose estimator attached '%s'", kVdeInProcess,
                      poseEstimatorE->className());
    }
    ets_Float3DMat rotation;
    estimator->process(*picture, graph, rotation);
    graph.principalMatE = rotation;
    const ets_Float3DVec angles = vde_poseVec(rotation, vde_CONVENTION_1);
    ets_FloatVec pose;
    pose.size(3);
    pose[0] = angles.x;
    pose[1] = angles.y;
    pose[2] = angles.z;
    carrier.setObject(epi_POSE_INFO, pose);
  }

  if (!sdkGraphE.empty()) {
    auto& sdk = carrier.setClone(epi_TOOLKIT_GRAPH, sdkGraphE.object<egp_SpatialGraph>());
    if (depthSdkGraphE) sdk.rotate(graph.principalMatE, sdk.center());
    placeSdkGraph(sdk, graph, sdkMapE);
    sdk.principalMatE = graph.principalMatE;
  }

  carrier.confidence(static_cast<float>(std::pow(double{confidence}, double{confExpE})));
  carrier.set<ebs_ObjectSSet>(epi_ATTRIBUTES).set("lm-conf", ebs_FloatObj(carrier.confidence()));
  carrier.approved(true);
}

void vfr_VbfLandmarker::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("detector =  ", &Self::detectorE);
  s.field("sdk graph = ", &Self::sdkGraphE);
}

void vfr_VbfLandmarker::resolveFileRefs() {
  if (!detectorE.empty()) detectorE->resolveFileRefs();
  if (!sdkGraphE.empty()) sdkGraphE->resolveFileRefs();
}

void vfr_VbfLandmarker::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  const auto image = vde_moduleImage(carrier.items(), false, kVbfInProcess);
  const auto* picture = ebs_cast<eim_ByteImage>(image.get());
  // A carrier whose picture item is of another image class would be read through a null pointer.
  if (!picture) throw ert_Error("%s:\nthe luma image is no eim_ByteImage", kVbfInProcess);
  egp_SpatialGraph& graph = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);

  // A member of the collection that is no detector is refused like a wrong detector, and a missing
  // detector is named "none": either would otherwise be called through a null pointer.
  const auto incorrect = [&](const ebs_Object* found) {
    return ert_Error("%s:\nIncorrect detector attached '%s'", kVbfInProcess,
                     found ? found->className() : "none");
  };
  float confidence = 0;
  if (const auto* detector = detectorE.as<vbf_LocalDetector>()) {
    confidence = detector->detect(*picture, graph, graph);
  } else if (const auto* detectors = detectorE.as<ebs_ObjectCollection>()) {
    float sum = 0;
    for (int32_t i = 0; i < detectors->size(); ++i) {
      const auto* member = ebs_cast<vbf_LocalDetector>(detectors->objectPtr(i).get());
      if (!member) throw incorrect(detectors->objectPtr(i).get());
      sum += member->detect(*picture, graph, graph);
    }
    if (detectors->size() > 0) confidence = sum / static_cast<float>(detectors->size());
  } else {
    throw incorrect(detectorE.get());
  }

  if (!sdkGraphE.empty()) {
    auto& sdk = carrier.setClone(epi_TOOLKIT_GRAPH, sdkGraphE.object<egp_SpatialGraph>());
    placeSdkGraph(sdk, graph, sdkMapE);
  }
  carrier.confidence(confidence);
  carrier.approved(true);
}

}  // namespace pictor
