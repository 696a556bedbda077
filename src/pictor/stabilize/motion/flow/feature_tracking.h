// Follows the features of one frame into another with pyramidal Lucas-Kanade, and drops the tracks
// that fail the checks that the options ask for.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/flow/tracking_data.h"

namespace video::stabilization {

struct TrackingResult {
  std::vector<TrackedFeature> features;  // Those with both ends inside the frame.
  bool gain_corrected = false;
  float frac_rejected = 0;  // Of the long tracks, by comparing their patches.
};

class FeatureTracker {
 public:
  // All must outlive the object. `long_tracks` is null unless features keep their identity.
  FeatureTracker(const RegionFlowComputationOptions& options, const FlowGeometry& geometry,
                 LongTrackData* long_tracks);

  bool IsVerifyLongFeatures() const {
    return long_tracks_ != nullptr && options_.verify_long_features();
  }

  // Sizes the pyramid for motions of up to this many tracking pixels.
  void SetTrackingDistance(float distance);

  // The features of `data2` become the tracked features of `data1`; if they are guesses, tracking
  // starts from them. Features of `data1` that begin a long track get its id. With `use_gain`, one
  // of the frames is first brought to the other's brightness, if that is possible.
  TrackingResult TrackFeatures(FrameTrackingData* data1, FrameTrackingData* data2, bool use_gain);

 private:
  struct ImagePair {
    TrackerImage* from;
    TrackerImage* to;
  };

  // Replaces one of the images with its corrected version.
  bool CorrectGain(const FrameTrackingData& data1, const FrameTrackingData& data2,
                   ImagePair* images);

  // Tracks `from_points_` to `to_points_`, which hold the guesses, and sets `found_` and `errors_`.
  void RunLucasKanade(ImagePair images);

  std::vector<FrameFeature> TrackForward(ImagePair images, const std::vector<FrameFeature>& sources,
                                         const std::vector<FrameFeature>& guesses);
  void AssignTrackIds(int start_frame, std::vector<FrameFeature>* sources,
                      std::vector<FrameFeature>* tracked);
  void VerifyByTrackingBack(ImagePair images, const std::vector<FrameFeature>& sources,
                            std::vector<FrameFeature>* tracked);

  // Returns the share of the features that it dropped.
  float VerifyByPatches(FrameTrackingData* data1, const FrameTrackingData& data2,
                        std::vector<FrameFeature>* tracked) const;

  std::vector<TrackedFeature> ToInputPixels(const std::vector<FrameFeature>& sources,
                                            const std::vector<FrameFeature>& tracked) const;

  const RegionFlowComputationOptions& options_;
  const FlowGeometry& geometry_;
  LongTrackData* const long_tracks_;
  int tracking_levels_;
  TrackerImage calibrated_frame_;

  std::vector<cv::Point2f> from_points_;
  std::vector<cv::Point2f> to_points_;
  std::vector<uint8_t> found_;
  std::vector<float> errors_;
};

}  // namespace video::stabilization
