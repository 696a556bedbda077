#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vtr/track.h"
#include "pictor/face_toolkit/vtr/trackers.h"

namespace pictor {

EBS_DEFINE_CLASS(vtr_MultiTracker);

void vtr_MultiTracker::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("detector =                    ", &Self::detectorE);
  s.field("track =                       ", &Self::trackE);
  s.field("match graph sim thr =         ", &Self::matchGraphSimThrE);
  s.field("identity graph sim thr =      ", &Self::identityGraphSimThrE);
  s.field("detection interval =          ", &Self::detectionIntE);
  vtr_DetectorSettings::describeRegion(s, "region =                      ");
  s.field("blind region =                ", &Self::blindRegionE);
  vtr_DetectorSettings::describe(
      s, {"scale range =                 ", "roll range =                  ",
          "pan range =                   ", "tilt range =                  ",
          "detector sensitivity =        ", "detector sensitivity offset = "});
  s.field("quality =                     ", &Self::qualityE);
  s.field("smoothness =                  ", &Self::smoothnessE);
  s.field("frame rate =                  ", &Self::frameRateE);
}

namespace {

constexpr const char* kProcess =
    "int32 vtr_MultiTracker::process( const eim_Image& imageA, double timeStampA, "
    "vde_TrackInfoArr& infoArrA ) const";

vtr_Track& trackOf(ebs_ObjectRef& ref) { return ref.object<vtr_Track>(); }

}  // namespace

void vtr_MultiTracker::restart() const {
  lastTimeE = 0;
  lastDetectionE = kNoTime;
  liveE.clear();
  nextIdE = 0;
}

bool vtr_MultiTracker::setSmoothness(float smoothness) {
  checkShare(smoothness, "smoothness", "bool vtr_MultiTracker::setSmoothness( float smoothnessA )");
  smoothnessE = smoothness;
  if (auto* prototype = trackE.as<vtr_Track>()) prototype->smoothness(smoothness);
  return false;
}

bool vtr_MultiTracker::setQuality(float quality) {
  checkShare(quality, "quality", "bool vtr_MultiTracker::setQuality( float qualityA )");
  qualityE = quality;
  if (auto* prototype = trackE.as<vtr_Track>()) prototype->quality(quality);
  return true;
}

void vtr_MultiTracker::attachSharedData(ebs_Object* data) {
  if (auto* detector = detectorE.as<vde_Detector>()) detector->attachSharedData(data);
  if (auto* prototype = trackE.as<vtr_Track>()) prototype->attachSharedData(data);
  sharedDataE = data;
}

void vtr_MultiTracker::detachSharedData(ebs_Object* data) {
  if (auto* detector = detectorE.as<vde_Detector>()) detector->detachSharedData(data);
  if (auto* prototype = trackE.as<vtr_Track>()) prototype->detachSharedData(data);
  if (sharedDataE == data) sharedDataE = nullptr;
}

bool vtr_MultiTracker::detectBesideTracks(vde_Detector& detector, const eim_Image& image) const {
  const auto* blindRegion = blindRegionE.as<vde_BoxParam>();
  const bool blinded = blindRegion && detector.clearExcludedRegions();
  if (blinded) {
    for (ebs_ObjectRef& ref : liveE) {
      const vtr_Track& track = trackOf(ref);
      if (track.confidence() > 0) {
        detector.addExcludedRegion(ets_IntRect(blindRegion->box(track.graph())));
      }
    }
  }
  detector.process(image, searchE.regionE, detectionsE);
  detector.clearExcludedRegions();
  return blinded;
}

void vtr_MultiTracker::match(const eim_Image& image, double time,
                             std::vector<bool>& detectionMatched,
                             std::vector<bool>& trackMatched) const {
  const size_t detections = detectedE.size();
  const size_t tracks = liveE.size();
  if (detections == 0 || tracks == 0) return;
  std::vector<float> similarity(detections * tracks);
  for (size_t i = 0; i < detections; ++i) {
    for (size_t k = 0; k < tracks; ++k) {
      similarity[i * tracks + k] = egp_sim2D(detectedE[i], trackOf(liveE[k]).graph());
    }
  }
  // Pairs taken leave zeros behind, so the search ends once no pair is left with a positive
  // similarity, whatever the threshold.
  while (true) {
    float best = 0;
    size_t bestDetection = detections;
    size_t bestTrack = tracks;
    for (size_t i = 0; i < detections; ++i) {
      for (size_t k = 0; k < tracks; ++k) {
        if (similarity[i * tracks + k] > best) {
          best = similarity[i * tracks + k];
          bestDetection = i;
          bestTrack = k;
        }
      }
    }
    if (bestDetection == detections || best < matchGraphSimThrE) return;
    for (size_t k = 0; k < tracks; ++k) similarity[bestDetection * tracks + k] = 0;
    for (size_t i = 0; i < detections; ++i) similarity[i * tracks + bestTrack] = 0;
    trackOf(liveE[bestTrack])
        .inject(image, detectedE[bestDetection], detectedConfidenceE[bestDetection], time);
    detectionMatched[bestDetection] = true;
    trackMatched[bestTrack] = true;
  }
}

void vtr_MultiTracker::dropDuplicates() const {
  for (size_t k = 0; k < liveE.size(); ++k) {
    const egp_SpatialGraph& kept = trackOf(liveE[k]).graph();
    for (size_t l = k + 1; l < liveE.size();) {
      if (vtr_plainSim(kept, trackOf(liveE[l]).graph()) > identityGraphSimThrE) {
        liveE.erase(liveE.begin() + l);
      } else {
        ++l;
      }
    }
  }
}

int32_t vtr_MultiTracker::reportDetections(const vde_Detector& detector, const eim_Image& image,
                                           vde_TrackInfoArr& tracks) const {
  // No live track after a detection means that none of them counted as a face (the first one's
  // activity was negative). They go out with the detector's own confidence, which the tracker
  // module turns into carriers that are not approved, as the detector module does with a best
  // window that is no face.
  tracks.size(detectionsE.size());
  for (int32_t i = 0; i < detectionsE.size(); ++i) {
    vde_TrackInfo& info = tracks[i];
    info = vde_TrackInfo();
    float confidence = 0;
    detector.createGraph(detectionsE[i], image, info.graphE, &confidence);
    info.idE = kNoTrack;
    info.confE = confidence;
  }
  return tracks.size();
}

int32_t vtr_MultiTracker::process(const eim_Image& image, double timeStamp,
                                  vde_TrackInfoArr& tracks) const {
  if (detectorE.empty()) return 0;
  auto* detector = detectorE.as<vde_Detector>();
  if (!detector) {
    throw ert_Error("%s:\nwrong detector (%s) attached", kProcess, detectorE->className());
  }
  const double time = advanceClock(timeStamp);
  const bool detectionDue = liveE.empty() || time - lastDetectionE > detectionInterval();

  int32_t lost = 0;
  for (ebs_ObjectRef& track : liveE) {
    if (trackOf(track).process(image, time) <= 0) ++lost;
  }

  detectedE.clear();
  detectedConfidenceE.clear();
  if (lost > 0 || detectionDue) {
    lastDetectionE = time;
    searchE.applyTo(*detector);
    const bool dropUnmatched = !detectBesideTracks(*detector, image);
    const int32_t found =
        detectionsE.size() > 0 && detectionsE[0].actE >= 0 ? detectionsE.size() : 0;
    for (int32_t i = 0; i < found; ++i) {
      float confidence = 0;
      detectedE.emplace_back();
      detector->createGraph(detectionsE[i], image, detectedE.back(), &confidence);
      detectedConfidenceE.push_back(confidence);
    }

    std::vector<bool> detectionMatched(detectedE.size());
    std::vector<bool> trackMatched(liveE.size());
    match(image, time, detectionMatched, trackMatched);

    std::vector<ebs_ObjectRef> kept;
    for (size_t k = 0; k < liveE.size(); ++k) {
      const bool drop = !trackMatched[k] && (dropUnmatched || trackOf(liveE[k]).confidence() < 0);
      if (!drop) kept.push_back(std::move(liveE[k]));
    }
    liveE = std::move(kept);

    for (size_t i = 0; i < detectedE.size(); ++i) {
      if (detectionMatched[i]) continue;
      ebs_ObjectRef born(trackE.object<vtr_Track>());
      vtr_Track& track = trackOf(born);
      track.init(detector, image, detectedE[i], detectedConfidenceE[i], time, nextIdE);
      // Ids start again at 0 past the largest, without the signed overflow that would take them
      // negative first.
      nextIdE = nextIdE == INT32_MAX ? 0 : nextIdE + 1;
      if (sharedDataE) track.attachSharedData(sharedDataE);
      liveE.push_back(std::move(born));
    }
  }

  if (liveE.empty()) return reportDetections(*detector, image, tracks);

  dropDuplicates();
  tracks.size(static_cast<int32_t>(liveE.size()));
  for (size_t k = 0; k < liveE.size(); ++k) tracks[k] = trackOf(liveE[k]).trackInfo();
  return tracks.size();
}

}  // namespace pictor
