// The face trackers. A standard tracker follows one face: it detects it, moves its graph with a
// flow from frame to frame, revises it now and then and smooths it with a temporal filter. A
// multi tracker follows any number: fresh detections start tracks or are handed to the tracks that
// they match, and tracks that are lost or that follow another one's face are dropped.
//
// Both take two settings in 0 … 1: quality, at which detections and revisions come more often,
// and smoothness, at which new graphs must differ more before they are taken. The intervals and
// thresholds are ranges from which they pick (vtr_Range::towardsMin).
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/detections.h"
#include "pictor/face_toolkit/vde/tracking.h"
#include "pictor/face_toolkit/vtr/interfaces.h"
#include "pictor/face_toolkit/vtr/tracker_parts.h"

namespace pictor {

class vde_Detector;

// What both trackers keep of the tracker module's commands. The setters of the region, the ranges
// and the sensitivity always take the value; a pose range comes as its lower bound and width. The
// members are stored by the trackers' own stream forms.
class vtr_TrackerSettings : public vde_Tracker {
 public:
  void reset() override { restart(); }
  bool setRegion(const ets_IntRect& region) override;
  bool setRange(float min, float max) override;
  bool setRollRange(float min, float width) override;
  bool setPanRange(float min, float width) override;
  bool setTiltRange(float min, float width) override;
  bool setSensitivity(float sensitivity) override;

  vtr_DetectorSettings searchE;
  vtr_Range detectionIntE;   // seconds between detections while tracking
  float qualityE = 1.0f;     // 0 … 1
  float smoothnessE = 0.0f;  // 0 … 1
  float frameRateE = 30.0f;  // frames per second, for frames without a time stamp

 protected:
  // Throws the "<what> out of range" error of that signature unless the value lies in 0 … 1.
  static void checkShare(float value, const char* what, const char* signature);

  // Forgets the time base and all tracking state.
  virtual void restart() const = 0;

  // The time of the frame in seconds: its stamp, or for a frame without one (a negative stamp) the
  // last time plus one frame. A stamp before the last time restarts the tracker first.
  double advanceClock(double timeStamp) const;
  double detectionInterval() const { return detectionIntE.towardsMin(qualityE); }

  static constexpr double kNoTime = -3.4028234663852886e38;
  mutable double lastTimeE = 0;
  mutable double lastDetectionE = kNoTime;
  mutable vde_DetInfoArr detectionsE;
};

class vtr_StdTracker : public vtr_TrackerSettings {
  EBS_CLASS(vtr_StdTracker, vde_Tracker);

 public:
  vtr_StdTracker() = default;

  // At most one track, id 0. Without a detector there is none; a detector of another class throws.
  int32_t process(const eim_Image& image, double timeStamp,
                  vde_TrackInfoArr& tracks) const override;

  // Throws outside 0 … 1; answers whether there is a filter to take it.
  bool setSmoothness(float smoothness) override;
  // Throws outside 0 … 1.
  bool setQuality(float quality) override;

  // The parts change as they track.
  mutable ebs_ObjectRef detectorE;  // a vde_Detector
  mutable ebs_ObjectRef revisorE;   // a vtr_Revisor
  mutable ebs_ObjectRef flowE;      // a vtr_Flow
  mutable ebs_ObjectRef filterE;    // a vtr_Filter
  vtr_Range graphSimThrE;           // similarity below which a new graph replaces the tracked one
  vtr_Range revisionIntE;           // seconds between revisions

 private:
  void restart() const override;
  float similarityThreshold() const { return graphSimThrE.towardsMin(smoothnessE); }
  // Asks the revisor for the face near the tracked graph.
  void revise(vde_Detector& detector, const eim_Image& image, double time) const;
  // Searches the region for the face.
  void detect(vde_Detector& detector, const eim_Image& image, double time) const;
  // Smooths the tracked graph and reports it.
  int32_t report(double time, vde_TrackInfoArr& tracks) const;

  mutable double lastRevisionE = kNoTime;
  mutable double confidenceE = -1.0;  // above 0 while tracking
  mutable egp_SpatialGraph graphE;
  mutable egp_SpatialGraph candidateE;
};

class vtr_MultiTracker : public vtr_TrackerSettings {
  EBS_CLASS(vtr_MultiTracker, vde_Tracker);

 public:
  vtr_MultiTracker() = default;

  // One entry per live track, in the order of their birth. A frame that leaves no live track (its
  // first detection is no face, or there is none) gives one entry per detection instead: the
  // detector's graph and confidence, with track id kNoTrack. Without a detector there is no
  // entry; a detector of another class throws.
  int32_t process(const eim_Image& image, double timeStamp,
                  vde_TrackInfoArr& tracks) const override;

  // Both throw outside 0 … 1 and hand the value to the prototype track; only the quality answers
  // true.
  bool setSmoothness(float smoothness) override;
  bool setQuality(float quality) override;

  // Handed to the detector, the prototype track and every track born while it is attached.
  void attachSharedData(ebs_Object* data) override;
  void detachSharedData(ebs_Object* data) override;

  // The track id of a detection that no track follows.
  static constexpr int32_t kNoTrack = -1;

  mutable ebs_ObjectRef detectorE;  // a vde_Detector, which changes as it detects
  ebs_ObjectRef trackE;             // the vtr_Track that every new track is cloned from
  float matchGraphSimThrE = 0;      // least similarity of a detection to the track it is handed to
  float identityGraphSimThrE = 0;   // plain similarity above which two tracks follow one face
  ebs_ObjectRef blindRegionE;  // a vde_BoxParam: the box around each track that detection skips

 private:
  void restart() const override;
  // Runs the detector with the live tracks' boxes left out where it can; answers whether it could.
  bool detectBesideTracks(vde_Detector& detector, const eim_Image& image) const;
  // Hands each detection to the track that it matches best, best pairs first; the rest stay
  // unmatched.
  void match(const eim_Image& image, double time, std::vector<bool>& detectionMatched,
             std::vector<bool>& trackMatched) const;
  // Reports the frame's detections as they are, for a frame that leaves no live track.
  int32_t reportDetections(const vde_Detector& detector, const eim_Image& image,
                           vde_TrackInfoArr& tracks) const;
  // Drops each track that follows the face of one before it.
  void dropDuplicates() const;

  mutable std::vector<ebs_ObjectRef> liveE;         // the vtr_Tracks
  mutable std::vector<egp_SpatialGraph> detectedE;  // the graphs of the last detections
  mutable std::vector<float> detectedConfidenceE;
  mutable int32_t nextIdE = 0;
  ebs_Object* sharedDataE = nullptr;
};

}  // namespace pictor
