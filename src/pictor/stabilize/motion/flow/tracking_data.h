// What region flow keeps of a frame, of a frame pair and of the long tracks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "pictor/stabilize/motion/flow/flow_geometry.h"
#include "pictor/stabilize/schemas/motion_models.pb.h"

namespace video::stabilization {

inline constexpr int kNoTrack = -1;

// The pixels around the spot where a long track began.
using Neighborhood = std::shared_ptr<const cvx::Mat>;

// A feature of one frame, in tracking pixels.
struct FrameFeature {
  Vector2f position;
  float corner_response = 0;
  int track_id = kNoTrack;
  Neighborhood neighborhood;

  // Of a feature that was tracked into the frame.
  int source_index = -1;
  float tracking_error = 0;
};

struct FrameTrackingData;

// The features of a frame and where they came from.
struct FrameFeatures {
  std::vector<FrameFeature> list;

  // The frame that they were tracked from, or are going to be.
  const FrameTrackingData* source = nullptr;

  // The list holds a first guess for each feature of the source, and has yet to be tracked.
  bool are_guesses = false;

  // How often the set has been handed on by tracking since it was extracted.
  int num_reuses = 0;

  // How many were inliers the first and the latest time that the set was tracked.
  int num_inliers_at_extraction = -1;
  int num_inliers_last_track = -1;
};

// A grey image with the tracker's pyramid of it, which is built when it is first needed.
struct TrackerImage {
  cvx::Mat pixels;
  std::vector<cv::Mat> lk_pyramid;
  int pyramid_levels = 0;  // To be reset to 0 when the pixels change.
};

// A queued frame. Its images are at the tracking size, and are reused for a later frame.
struct FrameTrackingData {
  FrameTrackingData(cvx::Size size, int extraction_levels);

  // Forgets the features, so that they will be extracted anew.
  void Reset() { features = {}; }

  Neighborhood ExtractNeighborhood(Vector2f position, int size) const;

  TrackerImage frame;
  std::vector<cvx::Mat> extraction_pyramid;  // Level 0 is the frame.
  cvx::Mat mask;                             // If present, 0 forbids features.
  cvx::Mat tiny_image;

  int frame_num = 0;
  int64_t timestamp_usec = 0;
  float mean_intensity = 0;
  float tiny_image_difference = 0;  // To the previous frame's.

  // The caller's estimate of the motion to the previous frame, in tracking pixels.
  std::optional<Homography> initial_transform;

  FrameFeatures features;
};

// A feature of a frame pair, in input pixels.
struct TrackedFeature {
  Vector2f position;
  Vector2f flow;
  float tracking_error = 0;
  float corner_response = 0;

  // 1 + the number of blocks that took it for an inlier, and the number of blocks that judged it.
  float irls_weight = 1;
  int num_cells = 1;

  int track_id = kNoTrack;
  bool track_restarted = false;
  Neighborhood neighborhood;
};

struct LongTrackData {
  struct TrackInfo {
    int start_frame = -1;
    float motion = -1;  // A running mean per frame, in input pixels; negative when unknown.
  };

  // Ids start again at 0, with an error line, once they are used up.
  int CreateTrackId(int start_frame, float motion);

  int next_track_id = 0;
  std::vector<TrackedFeature> features;  // The output of the previous pair.
  std::unordered_map<int, TrackInfo> track_info;
};

}  // namespace video::stabilization
