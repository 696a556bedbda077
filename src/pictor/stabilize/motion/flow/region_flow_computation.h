// Turns a stream of frames into region flow: for each new frame, lists of the features that were
// tracked between it and one or more earlier frames and that move like their neighbours.
//
//   RegionFlowComputation flow(options, width, height);
//   for (...) {
//     flow.AddImage(frame, timestamp_usec);
//     auto features = flow.RetrieveRegionFlowFeatureList(false, false, nullptr, nullptr);
//   }
//
// Results are in pixels of the size given at construction, whatever size is tracked at. For one
// thread at a time.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "pictor/stabilize/motion/flow/block_flow.h"
#include "pictor/stabilize/motion/flow/feature_extraction.h"
#include "pictor/stabilize/motion/flow/feature_tracking.h"
#include "pictor/stabilize/motion/flow/frame_intake.h"
#include "pictor/stabilize/motion/flow/frame_measures.h"

namespace video::stabilization {

class RegionFlowComputation {
 public:
  // Options that contradict each other are fatal, or are adjusted with an error line.
  RegionFlowComputation(const RegionFlowComputationOptions& options, int frame_width,
                        int frame_height);
  RegionFlowComputation(const RegionFlowComputation&) = delete;
  RegionFlowComputation& operator=(const RegionFlowComputation&) = delete;

  // Each replaces the results with those of the new 8-bit frame. A frame of the wrong size or
  // number of channels is refused with an error line and changes nothing.
  bool AddImage(cv::InputArray frame, int64_t timestamp_usec);

  // The seed is an estimate of the motion from this frame to the previous one. Anything but the
  // identity is fatal when several frames are tracked.
  bool AddImageWithSeed(const cv::Mat& frame, int64_t timestamp_usec,
                        const Homography& initial_transform);

  // No features are taken from this frame where its 8-bit mask is 0.
  bool AddImageWithMask(const cv::Mat& frame, const cv::Mat& mask, int64_t timestamp_usec);

  // Hands over the flow between the newest frame and the one `track_index` + 1 frames before it,
  // which has no features where there is no such frame. Each result can be retrieved once.
  // Descriptors need the newest frame in colour, and match descriptors the matched one as well.
  std::unique_ptr<RegionFlowFeatureList> RetrieveMultiRegionFlowFeatureList(
      int track_index, bool compute_feature_descriptor, bool compute_match_descriptor,
      const cv::Mat* curr_color_image, const cv::Mat* prev_color_image);

  std::unique_ptr<RegionFlowFeatureList> RetrieveRegionFlowFeatureList(
      bool compute_feature_descriptor, bool compute_match_descriptor,
      const cv::Mat* curr_color_image, const cv::Mat* prev_color_image) {
    return RetrieveMultiRegionFlowFeatureList(0, compute_feature_descriptor,
                                              compute_match_descriptor, curr_color_image,
                                              prev_color_image);
  }

  // The same results, grouped into blocks.
  std::unique_ptr<RegionFlowFrame> RetrieveMultiRegionFlow(int track_index);
  std::unique_ptr<RegionFlowFrame> RetrieveRegionFlow() { return RetrieveMultiRegionFlow(0); }
  RegionFlowFrame GetFrameForm(const RegionFlowFeatureList& list) const {
    return block_flow_.GetFrameForm(list);
  }

  // Makes the next frame a first frame.
  void ResetTracking();

  // A running mean of the number of features per list, when one frame is tracked.
  float average_feature_count() const { return average_feature_count_; }

 private:
  // Frames are named by their offset: 0 is the newest, -k the one k frames before it.
  struct FramePair {
    int from;
    int to;
  };

  static RegionFlowComputationOptions WithGainBiasPreset(
      const RegionFlowComputationOptions& options);
  // Returns the number of earlier frames that each frame is tracked against.
  int SettleTrackingPolicy();
  bool IsVerifyLongFeatures() const {
    return long_track_data_ != nullptr && options_.verify_long_features();
  }
  FrameTrackingData* FrameAt(int offset) const;

  bool AddImageAndTrack(const cvx::Mat& frame, const cvx::Mat& mask, int64_t timestamp_usec,
                        const Homography& initial_transform);
  FrameTrackingData* EnqueueFrame(int64_t timestamp_usec, const Homography& initial_transform);
  void StartResults(float blur_score);
  void TrackAllPairs();
  void InitFeaturesFromFrame(int from, int to);

  // Appends the pair's features to the result. `synthetic` puts a motionless grid in their place.
  void ComputeRegionFlow(FramePair pair, bool synthetic, RegionFlowFeatureList* result);
  std::optional<Homography> SeedOf(FramePair pair) const;
  TrackingResult TrackPair(FramePair pair);
  TrackingResult TrackInliers(FrameTrackingData* from, FrameTrackingData* to, bool use_gain);
  bool NeedsGainCorrection(const FrameTrackingData& a, const FrameTrackingData& b) const;
  void RecordMotion(float motion_per_frame);

  RegionFlowComputationOptions options_;
  FlowGeometry geometry_;
  std::unique_ptr<LongTrackData> long_track_data_;  // Under POLICY_LONG_TRACKS only.
  int frames_to_track_;

  FrameIntake intake_;
  BlurScorer blur_scorer_;
  FeatureExtractor extractor_;
  FeatureTracker tracker_;
  BlockFlow block_flow_;

  int frame_count_ = 0;
  int feature_id_counter_ = 0;
  float average_feature_count_ = 0;
  std::deque<std::unique_ptr<FrameTrackingData>> data_queue_;  // The newest is last.
  std::deque<float> motion_history_;
  std::vector<std::unique_ptr<RegionFlowFeatureList>> region_flow_results_;
};

}  // namespace video::stabilization
