#include "pictor/face_toolkit/vfr/multi_pose_detector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/module_commands.h"
#include "pictor/face_toolkit/vde/module_image.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vfr/roll_scan.h"
#include "pictor/face_toolkit/vfr/rotate_image.h"
#include "pictor/face_toolkit/vpf/pyramid_sat_detector.h"

namespace pictor {

EBS_DEFINE_CLASS(vfr_MultiPoseFaceDetector);

namespace {

constexpr const char* kInProcess = "void vfr_MultiPoseFaceDetector::inProcess() const";
constexpr const char* kOutProcess = "void vfr_MultiPoseFaceDetector::outProcess() const";
constexpr const char* kExecute =
    "const void* vfr_MultiPoseFaceDetector::execute( const ebs_String& commandA, const void* "
    "argPtrA )";

constexpr const char* kWindow =
    "ets_FloatRect vfr_MultiPoseFaceDetector::window( const vde_DetInfo& detectionA ) const";
constexpr const char* kRemoveOverlaps =
    "void vfr_MultiPoseFaceDetector::removeOverlaps( vde_DetInfoArr& detectionsA, const "
    "ebs_IntArr& "
    "orderA ) const";

bool isFrontal(const vde_DetInfo& detection) { return detection.tiltE == 0 && detection.panE == 0; }

}  // namespace

void vfr_MultiPoseFaceDetector::describe(ebs_Schema<Self>& s) {
  s.version(103, ebs_VersionForm::kLabelled);
  s.field("detector ref = ", &Self::detectorE);
  s.field("ref distance scale = ", &Self::refDistanceScaleE);
  s.field("overlap threshold = ", &Self::overlapThresholdE);
  s.field("frontal adjust factor = ", &Self::frontalAdjustFactorE);
  s.field("slant start angle deg = ", &Self::slantStartAngleDegE);
  s.field("slant step angle deg =  ", &Self::slantStepAngleDegE);
  s.field("slant steps =           ", &Self::slantStepsE);
  s.field("scan region = ", &Self::scanRegionE).since(102);
  s.field("frontal take over = ", &Self::frontalTakeOverE).since(102);
  s.field("min ref distance = ", &Self::minRefDistanceE).since(103);
  s.field("max ref distance = ", &Self::maxRefDistanceE).since(103);
  // Any count of roll steps is read: the detector scans the whole roll range in one pass, so
  // the count only sets that range's end.
  s.afterRead([](Self& self) {
    self.reset();
    self.init();
  });
  s.afterAssign([](Self& self) { self.reset(); });
}

void vfr_MultiPoseFaceDetector::resolveFileRefs() {
  if (!detectorE.empty()) detectorE->resolveFileRefs();
}

void vfr_MultiPoseFaceDetector::releaseBuffers() {
  detectionsE.size(0);
  orderE.size(0);
  if (auto* pyramid = detectorE.as<vpf_PyramidSatDetector>()) pyramid->releaseBuffers();
}

vpf_PyramidSatDetector& vfr_MultiPoseFaceDetector::detector(const char* signature) const {
  if (detectorE.empty()) throw ert_Error("%s:\ndetector is missing", signature);
  auto* found = const_cast<ebs_ObjectRef&>(detectorE).as<vpf_PyramidSatDetector>();
  if (!found) {
    throw ert_Error("%s:\nincorrect detector attached (%s); must be vpf_PyramidSatDetector",
                    signature, detectorE->className());
  }
  return *found;
}

// The window is the detector's own patch, not a fixed 28 x 28 square. A detector scans, merges,
// turns and mirrors its classifiers within its patch, so for a model of another size a fixed window
// would give boxes that overhang the face and turn a rolled face's graph about a point off the
// face's centre (for an upside-down face of a 24 x 24 model, 4 pixels a unit of scale off in x and
// in y). Models of 28 x 28 pixels get the 28 x 28 window.
std::pair<int32_t, int32_t> vfr_MultiPoseFaceDetector::patch(const char* signature) const {
  const vpf_PyramidSatDetector& pyramid = detector(signature);
  return {pyramid.patchWidth(), pyramid.patchHeight()};
}

ets_FloatRect vfr_MultiPoseFaceDetector::window(const vde_DetInfo& detection) const {
  const auto [width, height] = patch(kWindow);
  const ets_Float3DVec& uls = detection.ulsE;
  return ets_FloatRect(uls.x, uls.y, uls.x + static_cast<float>(width) * uls.z,
                       uls.y + static_cast<float>(height) * uls.z);
}

void vfr_MultiPoseFaceDetector::removeOverlaps(vde_DetInfoArr& detections,
                                               const ebs_IntArr& order) const {
  const auto [width, height] = patch(kRemoveOverlaps);
  vde_DetInfoArr kept;
  for (const int32_t index : order) {
    const vde_DetInfo& candidate = detections[index];
    int32_t first = -1;
    for (int32_t k = 0; k < kept.size() && first < 0; ++k) {
      if (vde_windowsOverlap(candidate.ulsE, kept[k].ulsE, overlapThresholdE, width, height)) {
        first = k;
      }
    }
    if (first < 0) {
      kept.append(candidate);
    } else if (frontalTakeOverE && candidate.panE == 0 && candidate.actE > 0 &&
               kept[first].panE != 0) {
      kept[first] = candidate;
    }
  }
  detections = kept;
}

void vfr_MultiPoseFaceDetector::init() const {
  auto* pyramid = const_cast<ebs_ObjectRef&>(detectorE).as<vpf_PyramidSatDetector>();
  if (initializedE || !pyramid) return;
  if (pyramid->featureE.empty()) {
    throw ert_Error("%s, detector has no feature. \n", "void vfr_MultiPoseFaceDetector::init()");
  }
  pyramid->init();
  channelsE = pyramid->channelCount();
  graphsE.clear();
  for (int32_t channel = 0; channel < channelsE; ++channel) pyramid->setGraphId(channel, graphsE);
  // Only now: a set-up that failed must fail again, not scan no channels and report no faces.
  initializedE = true;
}

void vfr_MultiPoseFaceDetector::inProcess() const {
  vpf_PyramidSatDetector& pyramid = detector(kInProcess);
  init();
  savedItemsE = inputDCR().items();
  const auto image = vde_moduleImage(savedItemsE, false, kInProcess);
  const auto* picture = ebs_cast<eim_ByteImage>(image.get());
  // A carrier whose picture item is of another image class would be read through a null pointer.
  if (!picture) throw ert_Error("%s:\nthe luma image is no eim_ByteImage", kInProcess);
  detectionsE.size(0);

  if (slantStepsE > 0) {
    const float range = static_cast<float>(slantStepsE - 1) * slantStepAngleDegE;
    if (!pyramid.setRollRange(slantStartAngleDegE, range)) {
      throw ert_Error("%s: external roll handling is not implemented\n", kInProcess);
    }
  } else {
    pyramid.setRollRange(0, 0);
  }
  const bool scaled = refDistanceScaleE.size() == channelsE;
  vde_DetInfoArr found;
  for (int32_t channel = 0; channel < channelsE; ++channel) {
    const float minDistance = minRefDistanceE * (scaled ? refDistanceScaleE[channel] : 1.0f);
    pyramid.setChannelParameter(channel, minDistance, maxRefDistanceE);
    pyramid.pyramidProcess(channel, *picture, scanRegionE, found);
    for (const vde_DetInfo& detection : found) detectionsE.append(detection);
  }
  for (vde_DetInfo& detection : detectionsE) {
    if (isFrontal(detection)) detection.actE *= frontalAdjustFactorE;
  }
  if (!detectionsE.empty()) {
    removeOverlaps(detectionsE, detectionsE.sortIndexArr(1));
  }
  orderE.size(detectionsE.size());
  for (int32_t i = 0; i < orderE.size(); ++i) orderE[i] = i;
  // When no face is positive, the best one alone comes out, not approved.
  if (!detectionsE.empty() && detectionsE[0].actE < 0) orderE.size(1, true);
  nextE = 0;
}

void vfr_MultiPoseFaceDetector::outProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  if (nextE >= orderE.size()) {
    carrier.approved(false);
    return;
  }
  const vde_DetInfo& face = detectionsE[orderE[nextE]];
  // The detector numbers the graph that a detection was found with; a number that the channels'
  // graphs do not reach would be read past the list.
  if (face.gdxE < 0 || face.gdxE >= graphsE.size()) {
    throw ert_Error("%s:\nthe detection's graph index %i is out of range", kOutProcess, face.gdxE);
  }
  const auto [width, height] = patch(kOutProcess);
  const float scale = face.ulsE.z;
  egp_SpatialGraph graph = graphsE.object<egp_SpatialGraph>(face.gdxE);
  graph.scale(scale, ets_Float3DVec(0, 0, 0), graph);
  graph.translate3D(ets_Float3DVec(face.ulsE.x, face.ulsE.y, 0));
  if (face.rollE != 0) {
    // The window's exact centre, about which the detector turned the classifier that hit.
    const ets_Float3DVec centre(face.ulsE.x + static_cast<float>(width) / 2 * scale,
                                face.ulsE.y + static_cast<float>(height) / 2 * scale, 0);
    graph.rotateXY(vfr_radians(face.rollE), centre, graph);
  }
  graph.principalMatE =
      vde_poseMat(ets_Float3DVec(face.tiltE, face.panE, face.rollE), vde_CONVENTION_0);

  vde_shareFrameItems(carrier, savedItemsE);
  carrier.confidence(static_cast<float>((face.actE + 1.0) * 0.5));
  carrier.set<ets_FloatRect>(epi_TOOLKIT_BOUNDING_BOX) = window(face);
  carrier.approved(face.actE > 0);
  carrier.set<ebs_FloatArr>(epi_POSE_INFO) = ebs_FloatArr{face.tiltE, face.panE, face.rollE, 1.0f};
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, graph);
  carrier.setObject(epi_TOOLKIT_GRAPH, graph);
  ++nextE;
}

const void* vfr_MultiPoseFaceDetector::execute(const ebs_String& command, const void* arguments) {
  if (!canExecute(command)) return Base::execute(command, arguments);
  if (const vfr_RollCommand roll = vfr_rollCommand(command); roll != vfr_RollCommand::kNone) {
    const vfr_RollScan scan = vfr_rollScanAfter(
        roll, arguments, {slantStartAngleDegE, slantStepAngleDegE, slantStepsE}, kExecute);
    slantStartAngleDegE = scan.startDeg;
    slantStepAngleDegE = scan.stepDeg;
    slantStepsE = scan.steps;
  } else if (command == "set region") {
    scanRegionE = vde_readRegion(arguments, kExecute);
  } else {
    // "set range": both as given; the detector reads them at the next picture.
    float range[2];
    std::memcpy(range, arguments, sizeof range);
    minRefDistanceE = range[0];
    maxRefDistanceE = range[1];
    reset();
  }
  return nullptr;
}

bool vfr_MultiPoseFaceDetector::canExecute(const ebs_String& command) const {
  return command == "set range" || command == "set region" ||
         vfr_rollCommand(command) != vfr_RollCommand::kNone;
}

}  // namespace pictor
