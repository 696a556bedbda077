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
#include "pictor/face_toolkit/vpf/pyramid_sat_detector.h"

namespace pictor {

EBS_DEFINE_CLASS(vfr_MultiPoseFaceDetector);

namespace {

constexpr const char* kInProcess = "void vfr_MultiPoseFaceDetector::inProcess() const";
constexpr const char* kOutProcess = "void vfr_MultiPoseFaceDetector::outProcess() const";
constexpr const char* kExecute =
    "const void* vfr_MultiPoseFaceDetector::execute( const ebs_String& commandA, const void* "
    "argPtrA )";

constexpr double kRadiansPerDegree = M_PI / 180;

bool isFrontal(const vde_DetInfo& detection) { return detection.tiltE == 0 && detection.panE == 0; }

// Whether the windows intersect by more than the share of the smaller one.
bool overlaps(const vde_DetInfo& a, const vde_DetInfo& b, float share, int32_t width,
              int32_t height) {
  const auto window = [width, height](const vde_DetInfo& d) {
    return ets_FloatRect(d.ulsE.x, d.ulsE.y, d.ulsE.x + static_cast<float>(width) * d.ulsE.z,
                         d.ulsE.y + static_cast<float>(height) * d.ulsE.z);
  };
  const ets_FloatRect first = window(a);
  const ets_FloatRect second = window(b);
  const float across = std::min(first.x2(), second.x2()) - std::max(first.x1(), second.x1());
  const float down = std::min(first.y2(), second.y2()) - std::max(first.y1(), second.y1());
  if (across <= 0 || down <= 0) return false;
  const float smaller = std::min(first.width() * first.height(), second.width() * second.height());
  return across * down > share * smaller;
}

}  // namespace

void vfr_removeOverlaps(vde_DetInfoArr& detections, const ebs_IntArr& order, float overlap,
                        int32_t width, int32_t height, bool frontalTakeOver) {
  vde_DetInfoArr kept;
  for (const int32_t index : order) {
    const vde_DetInfo& candidate = detections[index];
    int32_t first = -1;
    for (int32_t k = 0; k < kept.size() && first < 0; ++k) {
      if (overlaps(candidate, kept[k], overlap, width, height)) first = k;
    }
    if (first < 0) {
      kept.append(candidate);
    } else if (frontalTakeOver && candidate.panE == 0 && candidate.actE > 0 &&
               kept[first].panE != 0) {
      kept[first] = candidate;
    }
  }
  detections = kept;
}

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
  s.afterRead([](Self& self) {
    vfr_checkRollSteps(self.slantStepsE,
                       "esm_InStream& vfr_MultiPoseFaceDetector::read( esm_InStream& inA )");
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
    vfr_removeOverlaps(detectionsE, detectionsE.sortIndexArr(1), overlapThresholdE,
                       pyramid.patchWidth(), pyramid.patchHeight(), frontalTakeOverE);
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
  const vpf_PyramidSatDetector& pyramid = detector(kOutProcess);
  const vde_DetInfo& face = detectionsE[orderE[nextE]];
  if (face.gdxE < 0 || face.gdxE >= graphsE.size()) {
    throw ert_Error("%s:\nthe detection's graph index %i is out of range", kOutProcess, face.gdxE);
  }
  const float scale = face.ulsE.z;
  const auto width = static_cast<float>(pyramid.patchWidth());
  const auto height = static_cast<float>(pyramid.patchHeight());
  egp_SpatialGraph graph = graphsE.object<egp_SpatialGraph>(face.gdxE);
  graph.scale(scale, ets_Float3DVec(0, 0, 0), graph);
  graph.translate3D(ets_Float3DVec(face.ulsE.x, face.ulsE.y, 0));
  if (face.rollE != 0) {
    const ets_Float3DVec centre(face.ulsE.x + width / 2 * scale, face.ulsE.y + height / 2 * scale,
                                0);
    graph.rotateXY(face.rollE * kRadiansPerDegree, centre, graph);
  }
  graph.principalMatE =
      vde_poseMat(ets_Float3DVec(face.tiltE, face.panE, face.rollE), vde_CONVENTION_0);

  vde_shareFrameItems(carrier, savedItemsE);
  carrier.confidence(static_cast<float>((face.actE + 1.0) * 0.5));
  carrier.set<ets_FloatRectObj>(epi_TOOLKIT_BOUNDING_BOX).rect = ets_FloatRect(
      face.ulsE.x, face.ulsE.y, face.ulsE.x + width * scale, face.ulsE.y + height * scale);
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
