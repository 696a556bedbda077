// The whole motion analysis of a stream of frames: tracked features, the camera's motion and, if
// the options ask for them, salient points, one of each per frame.
//
//   MotionAnalysis analysis(options, width, height);
//   for (...) {
//     analysis.AddFrame(frame, timestamp_usec);
//     analysis.GetResults(/*flush=*/false, &features, &motions);
//   }
//   analysis.GetResults(/*flush=*/true, &features, &motions);
//
// Motions are estimated in clips of several frames, so results lag behind the frames. For one
// thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pictor/stabilize/motion/support/mat.h"
#include "pictor/stabilize/motion/support/streaming_buffer.h"
#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "pictor/stabilize/schemas/motion_analysis.pb.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"

namespace video::stabilization {

class MotionEstimation;
class MotionSaliency;
class RegionFlowComputation;

class MotionAnalysis {
 public:
  template <typename T>
  using Results = std::vector<std::unique_ptr<T>>;

  // Options that need patch descriptors (overlays, mixtures, weight smoothing, spatial bias) are
  // fatal unless the frames are RGB.
  MotionAnalysis(const MotionAnalysisOptions& options, int frame_width, int frame_height);
  ~MotionAnalysis();

  // Tracks a frame and, if asked to, gives a copy of its features. A frame of the wrong size or
  // format is refused with an error line and changes nothing.
  bool AddFrame(const cv::Mat& frame, int64_t timestamp_usec,
                RegionFlowFeatureList* output_features = nullptr);

  // The seed is an estimate of the motion to the previous frame, from which tracking starts.
  bool AddFrameWithSeed(const cv::Mat& frame, int64_t timestamp_usec, const Homography& seed,
                        RegionFlowFeatureList* output_features = nullptr);

  // `extra_features`, which the caller has tracked, join the frame's own. Features that stray far
  // from the `rejection_transform` are dropped. Either may be null.
  bool AddFrameGeneric(const cv::Mat& frame, int64_t timestamp_usec, const Homography& seed,
                       const Homography* rejection_transform,
                       const RegionFlowFeatureList* extra_features,
                       RegionFlowFeatureList* output_features = nullptr);

  // Appends the results of the frames that are finished and returns their number, which is 0 until
  // a clip is full. Flushing finishes all frames. The first two outputs may be null; `saliency`
  // must be given exactly when it is computed.
  int GetResults(bool flush, Results<RegionFlowFeatureList>* features = nullptr,
                 Results<CameraMotion>* camera_motions = nullptr,
                 Results<SalientPointFrame>* saliency = nullptr);

 private:
  int TrackIndex() const;
  void EstimateNewFrames();
  void ComputeSaliency();
  int OutputResults(bool flush, Results<RegionFlowFeatureList>* features,
                    Results<CameraMotion>* camera_motions, Results<SalientPointFrame>* saliency);

  const MotionAnalysisOptions options_;
  std::unique_ptr<RegionFlowComputation> region_flow_computation_;
  std::unique_ptr<MotionEstimation> motion_estimation_;
  std::unique_ptr<MotionSaliency> motion_saliency_;  // Null without saliency.

  // How many frames on either side a frame's salient points depend on.
  const int saliency_overlap_;
  const bool compute_feature_descriptors_;
  std::unique_ptr<StreamingBuffer> buffer_;
  cvx::Mat prev_frame_;  // Kept only for descriptors.
  int num_frames_ = 0;

  // The buffer begins with `overlap_start_` frames that are estimated already. The first
  // `prev_overlap_start_` of them have been handed out too, and only serve as context.
  int overlap_start_ = 0;
  int prev_overlap_start_ = 0;
};

}  // namespace video::stabilization
