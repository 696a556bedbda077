#include "pictor/stabilize/motion/flow/region_flow_computation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/logging.h"
#include "base/numeric.h"
#include "pictor/stabilize/motion/features/patch_descriptor.h"
#include "pictor/stabilize/motion/flow/feature_list_output.h"
#include "pictor/stabilize/motion/flow/gain_correction.h"
#include "pictor/stabilize/motion/models/motion_models.h"
#include "pictor/stabilize/motion/support/image_ops.h"
#include "pictor/stabilize/motion/support/measure_time.h"

namespace video::stabilization {
namespace {

constexpr size_t kMotionHistoryLength = 10;

// How much more motion the tracker is prepared for than it has recently seen.
constexpr float kTrackingDistanceMargin = 1.3f;

bool IsIdentity(const Homography& model) {
  for (int id = 0; id < HomographyAdapter::NumParameters(); ++id) {
    const float deviation =
        HomographyAdapter::GetParameter(model, id) - HomographyAdapter::GetParameter({}, id);
    if (std::abs(deviation) > 1e-6f) return false;
  }
  return true;
}

void SetGuesses(std::vector<FrameFeature> guesses, const FrameTrackingData* source,
                FrameTrackingData* data) {
  data->features.list = std::move(guesses);
  data->features.source = source;
  data->features.are_guesses = true;
}

}  // namespace

// The options' own checks and presets come before anything is derived from them, and the
// tracking policy is settled before the block grid, so that log lines and fatal checks come in
// that order.
RegionFlowComputationOptions RegionFlowComputation::WithGainBiasPreset(
    const RegionFlowComputationOptions& options) {
  RegionFlowComputationOptions adjusted = options;
  ApplyGainBiasPreset(&adjusted);
  CHECK_NE(options.tracking_options().output_flow_direction(), TrackingOptions::CONSECUTIVELY)
      << "Output direction must be either set to FORWARD or BACKWARD.";
  return adjusted;
}

RegionFlowComputation::RegionFlowComputation(const RegionFlowComputationOptions& options,
                                             int frame_width, int frame_height)
    : options_(WithGainBiasPreset(options)),
      geometry_(options_, {frame_width, frame_height}),
      long_track_data_(options.tracking_options().tracking_policy() ==
                               TrackingOptions::POLICY_LONG_TRACKS
                           ? std::make_unique<LongTrackData>()
                           : nullptr),
      frames_to_track_(SettleTrackingPolicy()),
      intake_(options_, geometry_),
      blur_scorer_(options_.blur_score_options()),
      extractor_(options_, geometry_),
      tracker_(options_, geometry_, long_track_data_.get()),
      block_flow_(options_, geometry_.input_size) {}

int RegionFlowComputation::SettleTrackingPolicy() {
  TrackingOptions* tracking = options_.mutable_tracking_options();
  int frames_to_track = 1;
  if (tracking->tracking_policy() == TrackingOptions::POLICY_MULTI_FRAME) {
    CHECK_GT(options_.tracking_options().multi_frames_to_track(), 0);
    frames_to_track = tracking->multi_frames_to_track();
  } else {
    LOG_IF(ERROR, tracking->multi_frames_to_track() > 1)
        << "TrackingOptions::multi_frames_to_track is > 1, but tracking_policy is set to "
        << (long_track_data_ ? "POLICY_LONG_TRACKS. Use TrackingOptions::long_tracks_max_frames to "
                               "set length of long feature tracks."
                             : "POLICY_SINGLE_FRAME. Consider using POLICY_MULTI_FRAME instead.");
    if (long_track_data_ && tracking->internal_tracking_direction() != TrackingOptions::FORWARD) {
      LOG(ERROR) << "Long tracks are only supported if tracking direction is set to FORWARD. "
                 << "Adjusting direction to FORWARD. This does not affect the expected "
                 << "output_flow_direction";
      tracking->set_internal_tracking_direction(TrackingOptions::FORWARD);
    }
  }
  CHECK(!options_.gain_correction() || !IsVerifyLongFeatures())
      << "Gain correction mode with verification of long features is not supported.";
  LOG_IF(WARNING, options_.tracking_options().use_cvx_tracking_algorithm())
      << "Compiled without OpenCVX 3.0 but cvx_tracking_algorithm was requested. Falling back to "
      << "older algorithm";
  return frames_to_track;
}

void RegionFlowComputation::ResetTracking() {
  frame_count_ = 0;
  data_queue_.clear();
  motion_history_.clear();
}

bool RegionFlowComputation::AddImage(cv::InputArray frame, int64_t timestamp_usec) {
  return AddImageWithSeed(frame.getMat(), timestamp_usec, Homography());
}

bool RegionFlowComputation::AddImageWithSeed(const cv::Mat& frame, int64_t timestamp_usec,
                                             const Homography& initial_transform) {
  return AddImageAndTrack(cvx::Mat::ViewOf(frame), {}, timestamp_usec, initial_transform);
}

bool RegionFlowComputation::AddImageWithMask(const cv::Mat& frame, const cv::Mat& mask,
                                             int64_t timestamp_usec) {
  return AddImageAndTrack(cvx::Mat::ViewOf(frame), cvx::Mat::ViewOf(mask), timestamp_usec, {});
}

std::unique_ptr<RegionFlowFeatureList> RegionFlowComputation::RetrieveMultiRegionFlowFeatureList(
    int track_index, bool compute_feature_descriptor, bool compute_match_descriptor,
    const cv::Mat* curr_color_image, const cv::Mat* prev_color_image) {
  CHECK_GT(region_flow_results_.size(), track_index);
  CHECK(region_flow_results_[track_index].get());
  std::unique_ptr<RegionFlowFeatureList> list = std::move(region_flow_results_[track_index]);
  if (!compute_feature_descriptor) {
    CHECK(!compute_match_descriptor)
        << "Set compute_feature_descriptor also if setting compute_match_descriptor";
    return list;
  }

  CHECK_NOTNULL(curr_color_image);
  CHECK_EQ(3, curr_color_image->channels());
  cvx::Mat matched_frame;
  if (compute_match_descriptor) {
    CHECK_NOTNULL(prev_color_image);
    CHECK_EQ(3, prev_color_image->channels());
    matched_frame = cvx::Mat::ViewOf(*prev_color_image);
  }
  ComputeRegionFlowFeatureDescriptors(cvx::Mat::ViewOf(*curr_color_image),
                                      compute_match_descriptor ? &matched_frame : nullptr,
                                      options_.patch_descriptor_radius(), list.get());
  return list;
}

std::unique_ptr<RegionFlowFrame> RegionFlowComputation::RetrieveMultiRegionFlow(int track_index) {
  return std::make_unique<RegionFlowFrame>(GetFrameForm(
      *RetrieveMultiRegionFlowFeatureList(track_index, false, false, nullptr, nullptr)));
}

FrameTrackingData* RegionFlowComputation::FrameAt(int offset) const {
  const int index = static_cast<int>(data_queue_.size()) - 1 + offset;
  CHECK(index >= 0 && index < data_queue_.size());
  return data_queue_[index].get();
}

bool RegionFlowComputation::AddImageAndTrack(const cvx::Mat& frame, const cvx::Mat& mask,
                                             int64_t timestamp_usec,
                                             const Homography& initial_transform) {
  MEASURE_TIME("AddImageAndTrack");
  // A refused frame takes no queue slot. Kept there empty, it would stand in for the previous
  // frame: the next frame would be tracked against a record without pixels or features, and the
  // motion between the two frames that were accepted would be lost.
  if (!intake_.Accepts(frame, mask)) return false;
  FrameTrackingData* data = EnqueueFrame(timestamp_usec, initial_transform);
  intake_.InitFrame(frame, mask, data);

  cvx::Mat& grey = data->frame.pixels;
  StartResults(options_.compute_blur_score() ? blur_scorer_.ComputeBlurScore(grey) : -1);
  if (const float sigma = options_.pre_blur_sigma(); sigma > 0) {
    cvx::gaussianBlur(grey, grey, {0, 0}, sigma, sigma);
  }
  TrackAllPairs();

  if (frames_to_track_ == 1) {
    const float count = region_flow_results_[0]->feature_size();
    average_feature_count_ =
        frame_count_ == 0 ? count : 0.3f * count + 0.7f * average_feature_count_;
  }
  ++frame_count_;
  return true;
}

FrameTrackingData* RegionFlowComputation::EnqueueFrame(int64_t timestamp_usec,
                                                       const Homography& initial_transform) {
  if (data_queue_.size() > frames_to_track_) {
    std::rotate(data_queue_.begin(), data_queue_.begin() + 1, data_queue_.end());
  } else {
    data_queue_.push_back(
        std::make_unique<FrameTrackingData>(geometry_.tracking_size, geometry_.extraction_levels));
  }
  FrameTrackingData* data = FrameAt(0);
  data->Reset();
  data->frame_num = frame_count_;
  data->timestamp_usec = timestamp_usec;
  data->tiny_image_difference = 0;

  data->initial_transform.reset();
  if (!IsIdentity(initial_transform)) {
    CHECK_EQ(1, frames_to_track_) << "Initial transform is not supported for multi frame tracking";
    data->initial_transform =
        Conjugate(initial_transform,
                  LinearSimilarityAdapter::FromParameters(0, 0, 1 / geometry_.downsample_scale, 0));
  }
  return data;
}

void RegionFlowComputation::StartResults(float blur_score) {
  RegionFlowFeatureList empty;
  empty.set_frame_width(geometry_.input_size.width);
  empty.set_frame_height(geometry_.input_size.height);
  if (blur_score >= 0) empty.set_blur_score(blur_score);
  empty.set_distance_from_border(
      std::max(options_.patch_descriptor_radius(), options_.min_distance_from_border()));
  empty.set_long_tracks(long_track_data_ != nullptr);

  region_flow_results_.resize(frames_to_track_);
  for (auto& result : region_flow_results_) result = std::make_unique<RegionFlowFeatureList>(empty);
}

void RegionFlowComputation::TrackAllPairs() {
  const bool synthetic = options_.track_grid_points() ||
                         (frame_count_ == 0 && options_.track_grid_points_first_frame());
  const int num_pairs = synthetic ? frames_to_track_ : std::min(frames_to_track_, frame_count_);
  const auto direction = options_.tracking_options().internal_tracking_direction();

  if (direction == TrackingOptions::BACKWARD) {
    for (int k = 1; k <= num_pairs; ++k) {
      if (!synthetic && k > 1) InitFeaturesFromFrame(-(k - 1), -k);
      ComputeRegionFlow({0, -k}, synthetic, region_flow_results_[k - 1].get());
    }
    return;
  }
  for (int k = num_pairs; k >= 1; --k) {
    RegionFlowFeatureList* result = region_flow_results_[k - 1].get();
    ComputeRegionFlow({-k, 0}, synthetic, result);
    if (direction == TrackingOptions::CONSECUTIVELY && result->unstable()) {
      ComputeRegionFlow({0, -k}, synthetic, result);
    }
  }
}

// Tracking into frame `to` starts from where the same features were found in frame `from`.
void RegionFlowComputation::InitFeaturesFromFrame(int from, int to) {
  CHECK_NE(from, to) << "Cannot initialize FrameTrackingData from itself.";
  const FrameFeatures& found = FrameAt(from)->features;
  // An unstable pair resets its frame, which then has no source to carry guesses from: the earlier
  // frame is tracked without guesses rather than the stream ending here.
  if (found.source == nullptr) return;

  std::vector<FrameFeature> guesses = found.are_guesses ? found.list : found.source->features.list;
  if (!found.are_guesses) {
    for (const FrameFeature& f : found.list) guesses[f.source_index].position = f.position;
  }
  SetGuesses(std::move(guesses), found.source, FrameAt(to));
}

void RegionFlowComputation::ComputeRegionFlow(FramePair pair, bool synthetic,
                                              RegionFlowFeatureList* result) {
  MEASURE_TIME("Compute RegionFlow.");
  const int distance = std::abs(pair.to - pair.from);
  const bool tracks_forward = pair.from < pair.to;
  const bool invert = tracks_forward != (options_.tracking_options().output_flow_direction() ==
                                         TrackingOptions::FORWARD);

  float visual_consistency = 0;
  if (!synthetic && distance == 1 && options_.visual_consistency_options().compute_consistency()) {
    visual_consistency = ComputeVisualConsistency(FrameAt(std::min(pair.from, pair.to)),
                                                  FrameAt(std::max(pair.from, pair.to)));
  }

  TrackingResult tracked = synthetic
                               ? TrackingResult{SyntheticFeatures(options_, geometry_.input_size)}
                               : TrackPair(pair);
  if (invert) InvertFeatures(&tracked.features);

  RecordMotion(FillFeatureList(options_, &tracked.features, result) / distance);
  if (long_track_data_) long_track_data_->features = std::move(tracked.features);
  // The numbering wraps around after the largest id, as 32-bit ids do, rather than overflowing.
  for (RegionFlowFeature& feature : *result->mutable_feature()) {
    feature.set_feature_idx(feature_id_counter_ = base::WrappingAdd(feature_id_counter_, 1));
  }

  if (!HasSufficientFeatures(options_, *result)) {
    result->set_unstable(true);
    if (!synthetic) FrameAt(pair.to)->Reset();
  }
  result->set_frac_long_features_rejected(tracked.frac_rejected);
  result->set_visual_consistency(visual_consistency);
  result->set_match_frame(invert ? pair.from - pair.to : pair.to - pair.from);
  if (!synthetic) result->set_timestamp_usec(FrameAt(invert ? pair.to : pair.from)->timestamp_usec);
}

std::optional<Homography> RegionFlowComputation::SeedOf(FramePair pair) const {
  if (pair.from == pair.to + 1) return FrameAt(pair.from)->initial_transform;
  const std::optional<Homography>& backward = FrameAt(pair.to)->initial_transform;
  if (pair.from + 1 == pair.to && backward) return HomographyAdapter::Invert(*backward);
  return std::nullopt;
}

TrackingResult RegionFlowComputation::TrackPair(FramePair pair) {
  FrameTrackingData* from = FrameAt(pair.from);
  FrameTrackingData* to = FrameAt(pair.to);
  const std::optional<Homography> seed = SeedOf(pair);
  if (options_.tracking_options().wide_baseline_matching()) {
    CHECK_WITH_TEXT(!seed, "initial_transform == nullptr")
        << "Can't use wide baseline matching and initial transform as the same time.";
    LOG(FATAL) << "Supported on only with OpenCVX 3.0. This build has no wide baseline matching.";
  }

  extractor_.ExtractFeatures(long_track_data_.get(), from);
  if (seed) {
    std::vector<FrameFeature> guesses = from->features.list;
    for (FrameFeature& f : guesses)
      f.position = HomographyAdapter::TransformPoint(*seed, f.position);
    SetGuesses(std::move(guesses), from, to);
  }

  const bool use_gain = NeedsGainCorrection(*from, *to);
  std::optional<FrameFeatures> other_attempt;
  if (use_gain && options_.verify_gain_correction()) other_attempt = to->features;
  TrackingResult result = TrackInliers(from, to, use_gain);

  // The correction stands only if it yields clearly more inliers than plain tracking does.
  if (result.gain_corrected && other_attempt) {
    std::swap(to->features, *other_attempt);
    TrackingResult plain = TrackInliers(from, to, false);
    if (result.features.size() <
        (1 + options_.gain_correction_min_gain()) * plain.features.size()) {
      result = std::move(plain);
    } else {
      std::swap(to->features, *other_attempt);
    }
  }

  // Counting no inliers keeps the features of a corrected pair from being reused.
  int& at_extraction = from->features.num_inliers_at_extraction;
  if (at_extraction < 0) at_extraction = result.features.size();
  to->features.num_inliers_at_extraction = at_extraction;
  to->features.num_inliers_last_track = result.gain_corrected ? 0 : result.features.size();
  return result;
}

TrackingResult RegionFlowComputation::TrackInliers(FrameTrackingData* from, FrameTrackingData* to,
                                                   bool use_gain) {
  TrackingResult result = tracker_.TrackFeatures(from, to, use_gain);
  if (!options_.skip_outlier_rejection()) block_flow_.ComputeBlockBasedFlow(&result.features);
  return result;
}

bool RegionFlowComputation::NeedsGainCorrection(const FrameTrackingData& a,
                                                const FrameTrackingData& b) const {
  const auto [darker, brighter] = std::minmax(a.mean_intensity, b.mean_intensity);
  const float min_ratio = options_.gain_correction_min_ratio();
  return options_.gain_correction() && (min_ratio <= 0 || brighter / (darker + 1e-6f) > min_ratio);
}

void RegionFlowComputation::RecordMotion(float motion_per_frame) {
  motion_history_.push_back(motion_per_frame);
  if (motion_history_.size() > kMotionHistoryLength) motion_history_.pop_front();
  if (options_.tracking_options().adaptive_tracking_distance() && motion_history_.size() > 2) {
    // The history is in input pixels, which errs on the side of a deeper pyramid.
    tracker_.SetTrackingDistance(kTrackingDistanceMargin *
                                 *std::max_element(motion_history_.begin(), motion_history_.end()));
  }
}

}  // namespace video::stabilization
