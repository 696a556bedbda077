#include "pictor/stabilize/motion/flow/feature_tracking.h"

#include <algorithm>
#include <cmath>
#include <opencv2/video/tracking.hpp>

#include "base/logging.h"
#include "pictor/stabilize/motion/flow/gain_correction.h"
#include "pictor/stabilize/motion/support/measure_time.h"

namespace video::stabilization {
namespace {

// The tracker stops refining when a step is shorter than this, in pixels.
constexpr float kTrackingPrecision = 0.02f;

// A pair whose features move less on average, in input pixels, says nothing about their speed.
constexpr float kStaticMotion = 0.25f;

// Among this few features, a share of rejected ones means nothing.
constexpr size_t kTooFewToCount = 10;

cv::Point2f ToPoint(Vector2f v) { return {v.x, v.y}; }

// Keeps the features for which `keep(index)` holds, in their order.
template <typename Predicate>
void KeepFeatures(std::vector<FrameFeature>* features, Predicate keep) {
  size_t kept = 0;
  for (size_t i = 0; i < features->size(); ++i) {
    if (keep(i)) std::swap((*features)[kept++], (*features)[i]);
  }
  features->resize(kept);
}

}  // namespace

FeatureTracker::FeatureTracker(const RegionFlowComputationOptions& options,
                               const FlowGeometry& geometry, LongTrackData* long_tracks)
    : options_(options), geometry_(geometry), long_tracks_(long_tracks) {
  SetTrackingDistance(Diagonal(geometry.tracking_size) *
                      options.tracking_options().fractional_tracking_distance());
  if (options.gain_correction()) calibrated_frame_.pixels.create(geometry.tracking_size, CV_8UC1);
}

void FeatureTracker::SetTrackingDistance(float distance) {
  tracking_levels_ = geometry_.ComputeTrackingLevels(distance);
}

TrackingResult FeatureTracker::TrackFeatures(FrameTrackingData* data1, FrameTrackingData* data2,
                                             bool use_gain) {
  MEASURE_TIME("TrackFeatures");
  const int track_win_size = geometry_.tracking_window_size;
  CHECK_GT(track_win_size, 1) << "Needs to be at least 2 pixels in each direction";

  TrackingResult result;
  std::vector<FrameFeature>& sources = data1->features.list;
  if (sources.empty()) return result;
  const FrameFeatures& seeded = data2->features;
  if (seeded.are_guesses) {
    CHECK_WITH_TEXT(seeded.source == data1, "data2.source == from_data_ptr");
    CHECK_WITH_TEXT(sources.size() == seeded.list.size(), "num_features == features2.size()");
  }

  ImagePair images{&data1->frame, &data2->frame};
  result.gain_corrected = use_gain && CorrectGain(*data1, *data2, &images);

  std::vector<FrameFeature> tracked =
      TrackForward(images, sources, seeded.are_guesses ? seeded.list : sources);
  if (long_tracks_ != nullptr) {
    AssignTrackIds(std::min(data1->frame_num, data2->frame_num), &sources, &tracked);
  }
  if (options_.verify_features()) VerifyByTrackingBack(images, sources, &tracked);
  if (IsVerifyLongFeatures()) result.frac_rejected = VerifyByPatches(data1, *data2, &tracked);
  result.features = ToInputPixels(sources, tracked);

  data2->Reset();
  data2->features.list = std::move(tracked);
  data2->features.source = data1;
  data2->features.num_reuses = data1->features.num_reuses + 1;
  return result;
}

bool FeatureTracker::CorrectGain(const FrameTrackingData& data1, const FrameTrackingData& data2,
                                 ImagePair* images) {
  const bool correct_first =
      options_.gain_correction_bright_reference() && data1.mean_intensity < data2.mean_intensity;
  const FrameTrackingData& reference = correct_first ? data2 : data1;
  const FrameTrackingData& input = correct_first ? data1 : data2;
  if (!GainCorrectFrame(options_, reference.frame.pixels, input.frame.pixels,
                        reference.mean_intensity, input.mean_intensity,
                        &calibrated_frame_.pixels)) {
    return false;
  }
  calibrated_frame_.pyramid_levels = 0;
  (correct_first ? images->from : images->to) = &calibrated_frame_;
  return true;
}

void FeatureTracker::RunLucasKanade(ImagePair images) {
  // OpenCV's smallest window is 3 x 3.
  const int side = std::max(geometry_.tracking_window_size, 3);
  const cv::Size window(side, side);
  for (TrackerImage* image : {images.from, images.to}) {
    if (image->pyramid_levels >= tracking_levels_) continue;
    cv::buildOpticalFlowPyramid(image->pixels, image->lk_pyramid, window, tracking_levels_);
    image->pyramid_levels = tracking_levels_;
  }
  const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS,
                                  options_.tracking_options().tracking_iterations(),
                                  kTrackingPrecision);
  cv::calcOpticalFlowPyrLK(images.from->lk_pyramid, images.to->lk_pyramid, from_points_, to_points_,
                           found_, errors_, window, tracking_levels_, criteria,
                           cv::OPTFLOW_USE_INITIAL_FLOW);
}

std::vector<FrameFeature> FeatureTracker::TrackForward(ImagePair images,
                                                       const std::vector<FrameFeature>& sources,
                                                       const std::vector<FrameFeature>& guesses) {
  from_points_.clear();
  to_points_.clear();
  for (const FrameFeature& source : sources) from_points_.push_back(ToPoint(source.position));
  for (const FrameFeature& guess : guesses) to_points_.push_back(ToPoint(guess.position));
  RunLucasKanade(images);

  std::vector<FrameFeature> tracked;
  tracked.reserve(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    if (!found_[i]) continue;
    FrameFeature& feature = tracked.emplace_back();
    feature.position = {to_points_[i].x, to_points_[i].y};
    feature.corner_response = sources[i].corner_response;
    feature.source_index = i;
    feature.tracking_error = errors_[i];
  }
  return tracked;
}

void FeatureTracker::AssignTrackIds(int start_frame, std::vector<FrameFeature>* sources,
                                    std::vector<FrameFeature>* tracked) {
  const auto motion_of = [&](const FrameFeature& feature) {
    const Vector2f step =
        (feature.position - (*sources)[feature.source_index].position) * geometry_.downsample_scale;
    return std::abs(step.x) + std::abs(step.y);
  };
  float total_motion = 0;
  for (const FrameFeature& feature : *tracked) total_motion += motion_of(feature);
  const bool is_static = !tracked->empty() && total_motion / tracked->size() < kStaticMotion;
  const float max_change = options_.long_track_max_motion_change();

  for (FrameFeature& feature : *tracked) {
    const float motion = motion_of(feature);
    int& source_id = (*sources)[feature.source_index].track_id;
    const bool is_new = source_id < 0;
    if (is_new) source_id = long_tracks_->CreateTrackId(start_frame, is_static ? -1 : motion);
    feature.track_id = source_id;
    if (is_new || is_static) continue;

    // A sudden change of speed suggests that the feature has jumped onto another object.
    float& usual = long_tracks_->track_info[source_id].motion;
    if (usual < 0) continue;
    if (motion > max_change * std::max(1.0f, usual) ||
        usual > max_change * std::max(1.0f, motion)) {
      feature.track_id = long_tracks_->CreateTrackId(start_frame, motion);
    } else {
      usual = 0.5f * motion + 0.5f * usual;
    }
  }
}

void FeatureTracker::VerifyByTrackingBack(ImagePair images,
                                          const std::vector<FrameFeature>& sources,
                                          std::vector<FrameFeature>* tracked) {
  if (tracked->empty()) return;
  from_points_.clear();
  to_points_.clear();
  for (const FrameFeature& feature : *tracked) {
    from_points_.push_back(ToPoint(feature.position));
    to_points_.push_back(ToPoint(sources[feature.source_index].position));
  }
  const std::vector<cv::Point2f> starts = to_points_;
  RunLucasKanade({images.to, images.from});

  const float limit = options_.verification_distance();
  KeepFeatures(tracked, [&](size_t i) {
    const cv::Point2f miss = to_points_[i] - starts[i];
    return found_[i] && miss.dot(miss) < limit * limit;
  });
}

float FeatureTracker::VerifyByPatches(FrameTrackingData* data1, const FrameTrackingData& data2,
                                      std::vector<FrameFeature>* tracked) const {
  const int side = geometry_.tracking_window_size;
  const size_t count_before = tracked->size();
  KeepFeatures(tracked, [&](size_t i) {
    FrameFeature& feature = (*tracked)[i];
    FrameFeature& source = data1->features.list[feature.source_index];
    if (!source.neighborhood)
      source.neighborhood = data1->ExtractNeighborhood(source.position, side);

    // The first patch is handed on, so that a slow drift adds up and is caught too.
    feature.neighborhood = source.neighborhood;
    const double difference = cv::norm(
        *source.neighborhood, *data2.ExtractNeighborhood(feature.position, side), cv::NORM_L1);
    return difference / (side * side * 255.0) < options_.long_feature_verification_threshold();
  });
  return count_before > kTooFewToCount ? 1 - static_cast<float>(tracked->size()) / count_before : 0;
}

std::vector<TrackedFeature> FeatureTracker::ToInputPixels(
    const std::vector<FrameFeature>& sources, const std::vector<FrameFeature>& tracked) const {
  const auto is_inside = [size = geometry_.input_size](Vector2f p) {
    return p.x >= 0 && p.y >= 0 && p.x <= size.width - 1 && p.y <= size.height - 1;
  };
  std::vector<TrackedFeature> result;
  result.reserve(tracked.size());
  for (const FrameFeature& feature : tracked) {
    const FrameFeature& source = sources[feature.source_index];
    const Vector2f from = source.position * geometry_.downsample_scale;
    const Vector2f to = feature.position * geometry_.downsample_scale;
    if (!is_inside(from) || !is_inside(to)) continue;

    TrackedFeature& out = result.emplace_back();
    out.position = from;
    out.flow = to - from;
    out.tracking_error = feature.tracking_error;
    out.corner_response = feature.corner_response;
    out.track_id = feature.track_id;
    out.track_restarted = feature.track_id != source.track_id;
    out.neighborhood = feature.neighborhood;
  }
  return result;
}

}  // namespace video::stabilization
