#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vtr/filters.h"
#include "pictor/face_toolkit/vtr/trackers.h"

namespace pictor {

// --- What both trackers share

bool vtr_TrackerSettings::setRegion(const ets_IntRect& region) {
  searchE.regionE = region;
  return true;
}

bool vtr_TrackerSettings::setRange(float min, float max) {
  searchE.scaleRangeE = {min, max};
  return true;
}

bool vtr_TrackerSettings::setRollRange(float min, float width) {
  searchE.rollRangeE = {min, min + width};
  return true;
}

bool vtr_TrackerSettings::setPanRange(float min, float width) {
  searchE.panRangeE = {min, min + width};
  return true;
}

bool vtr_TrackerSettings::setTiltRange(float min, float width) {
  searchE.tiltRangeE = {min, min + width};
  return true;
}

bool vtr_TrackerSettings::setSensitivity(float sensitivity) {
  searchE.sensitivityE = sensitivity;
  return true;
}

void vtr_TrackerSettings::checkShare(float value, const char* what, const char* signature) {
  if (!(value >= 0.0f && value <= 1.0f)) {
    throw ert_Error("%s:\n%s out of range (allowed range is 0.0 ... 1.0)", signature, what);
  }
}

double vtr_TrackerSettings::advanceClock(double timeStamp) const {
  if (timeStamp < 0) {
    lastTimeE += 1.0 / frameRateE;
    return lastTimeE;
  }
  if (timeStamp < lastTimeE) restart();
  lastTimeE = timeStamp;
  return timeStamp;
}

// --- The standard tracker

EBS_DEFINE_CLASS(vtr_StdTracker);

void vtr_StdTracker::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("detector =            ", &Self::detectorE);
  s.field("revisor =             ", &Self::revisorE);
  s.field("flow =                ", &Self::flowE);
  s.field("filter =              ", &Self::filterE);
  s.field("graph sim thr =       ", &Self::graphSimThrE);
  s.field("detection interval =  ", &Self::detectionIntE);
  s.field("revision interval =   ", &Self::revisionIntE);
  // Text may leave the region out.
  vtr_DetectorSettings::describeRegion(s, "region =              ").optional();
  vtr_DetectorSettings::describe(
      s, {"scale range =         ", "roll range =          ", "pan range =           ",
          "tilt range =          ", "detector sensitivity = ", "detector sensitivity offset = "});
  s.field("quality =             ", &Self::qualityE);
  s.field("smoothness =          ", &Self::smoothnessE);
  s.field("frame rate =          ", &Self::frameRateE);
}

namespace {

constexpr const char* kStdProcess =
    "int32 vtr_StdTracker::process( const eim_Image& imageA, double timeStampA, "
    "vde_TrackInfoArr& infoArrA ) const";

}  // namespace

void vtr_StdTracker::restart() const {
  lastTimeE = 0;
  lastDetectionE = kNoTime;
  lastRevisionE = kNoTime;
  confidenceE = -1.0;
  if (auto* filter = filterE.as<vtr_Filter>()) filter->reset();
}

bool vtr_StdTracker::setSmoothness(float smoothness) {
  checkShare(smoothness, "smoothness", "bool vtr_StdTracker::setSmoothness( float smoothnessA )");
  smoothnessE = smoothness;
  auto* filter = filterE.as<vtr_Filter>();
  if (filter) filter->setSmoothness(smoothness);
  return filter != nullptr;
}

bool vtr_StdTracker::setQuality(float quality) {
  checkShare(quality, "quality", "bool vtr_StdTracker::setQuality( float qualityA )");
  qualityE = quality;
  return true;
}

void vtr_StdTracker::revise(vde_Detector& detector, const eim_Image& image, double time) const {
  auto* revisor = revisorE.as<vtr_Revisor>();
  if (revisor && graphE.nodeCount() > 0) {
    if (revisor->usesDetector()) revisor->setDetector(&detector);
    confidenceE = revisor->process(image, graphE, candidateE);
    if (egp_sim2D(candidateE, graphE) < similarityThreshold()) graphE = candidateE;
  } else {
    confidenceE = -1.0;
  }
  lastRevisionE = time;
}

void vtr_StdTracker::detect(vde_Detector& detector, const eim_Image& image, double time) const {
  if (auto* filter = filterE.as<vtr_Filter>()) filter->reset();
  const double before = confidenceE;
  searchE.applyTo(detector);
  detector.process(image, searchE.regionE, detectionsE);
  confidenceE = vtr_graphOfBestDetection(detector, image, detectionsE, 0.0f, candidateE);
  if (before <= 0 || egp_sim2D(candidateE, graphE) < similarityThreshold()) {
    graphE = candidateE;
    lastRevisionE = time;
  }
  lastDetectionE = time;
}

int32_t vtr_StdTracker::report(double time, vde_TrackInfoArr& tracks) const {
  auto* filter = filterE.as<vtr_Filter>();
  if (confidenceE <= 0) {
    if (filter) filter->reset();
    confidenceE = 0;
    tracks.clear();
    return 0;
  }
  if (filter) {
    egp_SpatialGraph filtered;
    filter->process(static_cast<float>(confidenceE), time, graphE, filtered);
    if (egp_sim2D(filtered, graphE) > similarityThreshold()) {
      graphE = filtered;
    } else {
      filter->reset();
    }
  }
  tracks.size(1);
  tracks[0].graphE = graphE;
  tracks[0].idE = 0;
  tracks[0].confE = static_cast<float>(confidenceE);
  return 1;
}

int32_t vtr_StdTracker::process(const eim_Image& image, double timeStamp,
                                vde_TrackInfoArr& tracks) const {
  if (detectorE.empty()) return 0;
  auto* detector = detectorE.as<vde_Detector>();
  if (!detector)
    throw ert_Error("%s:\nwrong detector (%s) attached", kStdProcess, detectorE->className());
  const double time = advanceClock(timeStamp);
  candidateE.clear();
  const bool detectionDue = confidenceE <= 0 || time - lastDetectionE > detectionInterval();

  // Follow the face, and revise it when the flow loses it or the revision is due.
  auto* flow = flowE.as<vtr_Flow>();
  const bool wasTracking = confidenceE > 0;
  if (wasTracking && flow) confidenceE = flow->process(image, graphE);
  const bool flowLost = wasTracking && (!flow || confidenceE <= 0);
  const bool revised = flowLost || time - lastRevisionE > revisionIntE.towardsMin(qualityE);
  if (revised) revise(*detector, image, time);

  const bool detected = detectionDue || confidenceE <= 0;
  if (detected) detect(*detector, image, time);

  if ((revised || detected) && confidenceE > 0 && flow) flow->init(image, graphE);
  return report(time, tracks);
}

}  // namespace pictor
