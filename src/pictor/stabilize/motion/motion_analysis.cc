#include "pictor/stabilize/motion/motion_analysis.h"

#include <algorithm>

#include "base/logging.h"
#include "base/numeric.h"
#include "pictor/stabilize/motion/analysis_policy.h"
#include "pictor/stabilize/motion/estimation/motion_estimation.h"
#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/motion/flow/region_flow_computation.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/saliency/motion_saliency.h"
#include "pictor/stabilize/motion/support/measure_time.h"

namespace video::stabilization {
namespace {

// Keeps the caller's track ids apart from the tracker's. An id within the offset of the largest
// wraps around, as 32-bit ids do, rather than overflowing.
constexpr int kExtraTrackIdOffset = 1 << 20;

int SaliencyOverlap(const MotionAnalysisOptions& options) {
  if (!options.compute_saliency()) return 0;
  const MotionSaliencyOptions& saliency = options.saliency_options();
  return std::max(
      {0, options.select_saliency_inliers() ? saliency.selection_frame_radius() : 0,
       options.filter_saliency() ? Truncate(saliency.filtering_sigma_time() * 1.65) : 0});
}

bool NeedsDescriptors(const MotionAnalysisOptions& options) {
  const MotionEstimationOptions& motion = options.motion_options();
  return options.post_irls_smoothing() || motion.overlay_detection() ||
         motion.mix_homography_estimation() != MotionEstimationOptions::ESTIMATION_NONE ||
         (motion.estimation_policy() == MotionEstimationOptions::TEMPORAL_LONG_FEATURE_BIAS &&
          motion.long_feature_bias_options().use_spatial_bias());
}

void AppendExtraFeatures(const RegionFlowFeatureList& extra, RegionFlowFeatureList* list) {
  for (RegionFlowFeature feature : extra.feature()) {
    if (feature.track_id() >= 0) {
      feature.set_track_id(base::WrappingAdd(feature.track_id(), kExtraTrackIdOffset));
    }
    *list->add_feature() = std::move(feature);
  }
}

void RejectStrayFeatures(const Homography& transform, float max_residual,
                         RegionFlowFeatureList* list) {
  const auto strays = [&](const RegionFlowFeature& feature) {
    const Vector2f expected =
        HomographyAdapter::TransformPoint(transform, FeatureLocation(feature));
    return !((expected - FeatureMatchLocation(feature)).Norm() < max_residual);
  };
  auto& features = *list->mutable_feature();
  features.erase(std::remove_if(features.begin(), features.end(), strays), features.end());
}

template <typename T>
std::unique_ptr<T> TakeOrCopy(StreamingBuffer* buffer, const char* tag, int index, bool take) {
  return take ? buffer->ReleaseDatum<T>(tag, index)
              : std::make_unique<T>(*buffer->GetDatum<T>(tag, index));
}

}  // namespace

MotionAnalysis::MotionAnalysis(const MotionAnalysisOptions& options, int frame_width,
                               int frame_height)
    : options_(ApplyAnalysisPolicy(options)),
      region_flow_computation_(std::make_unique<RegionFlowComputation>(options_.flow_options(),
                                                                       frame_width, frame_height)),
      motion_estimation_(
          std::make_unique<MotionEstimation>(options_.motion_options(), frame_width, frame_height)),
      saliency_overlap_(SaliencyOverlap(options_)),
      compute_feature_descriptors_(NeedsDescriptors(options_)) {
  if (compute_feature_descriptors_) {
    CHECK_EQ(RegionFlowComputationOptions::FORMAT_RGB, options_.flow_options().image_format())
        << "Feature descriptors only support RGB currently.";
    prev_frame_.create(frame_height, frame_width, CV_8UC3);
  }

  std::vector<TaggedType> tags = {TaggedPointerType<RegionFlowFeatureList>("features"),
                                  TaggedPointerType<CameraMotion>("motion")};
  if (options_.compute_saliency()) {
    motion_saliency_ =
        std::make_unique<MotionSaliency>(options_.saliency_options(), frame_width, frame_height);
    // The points as they were found, and as they are after comparing neighbouring frames.
    tags.push_back(TaggedPointerType<SalientPointFrame>("saliency"));
    tags.push_back(TaggedPointerType<SalientPointFrame>("output_saliency"));
  }
  buffer_ = std::make_unique<StreamingBuffer>(tags, 2 * saliency_overlap_);
}

MotionAnalysis::~MotionAnalysis() = default;

bool MotionAnalysis::AddFrame(const cv::Mat& frame, int64_t timestamp_usec,
                              RegionFlowFeatureList* output_features) {
  return AddFrameWithSeed(frame, timestamp_usec, Homography(), output_features);
}

bool MotionAnalysis::AddFrameWithSeed(const cv::Mat& frame, int64_t timestamp_usec,
                                      const Homography& seed,
                                      RegionFlowFeatureList* output_features) {
  return AddFrameGeneric(frame, timestamp_usec, seed, nullptr, nullptr, output_features);
}

bool MotionAnalysis::AddFrameGeneric(const cv::Mat& frame, int64_t timestamp_usec,
                                     const Homography& seed, const Homography* rejection_transform,
                                     const RegionFlowFeatureList* extra_features,
                                     RegionFlowFeatureList* output_features) {
  {
    MEASURE_TIME("CALL RegionFlowComputation::AddImage");
    if (!region_flow_computation_->AddImageWithSeed(frame, timestamp_usec, seed)) {
      LOG(ERROR) << "Error while computing region flow.";
      return false;
    }
  }
  // The list is never missing, so no "Error retrieving feature list." is needed: the computation
  // has just made one for this frame, and retrieving a list twice is a fatal check inside it.
  std::unique_ptr<RegionFlowFeatureList> list;
  {
    MEASURE_TIME("CALL RegionFlowComputation::RetrieveRegionFlowFeatureList");
    const bool describe_matches = compute_feature_descriptors_ && num_frames_ > 0;
    list = region_flow_computation_->RetrieveMultiRegionFlowFeatureList(
        TrackIndex(), compute_feature_descriptors_, describe_matches, &frame, &prev_frame_);
  }

  if (extra_features != nullptr) AppendExtraFeatures(*extra_features, list.get());
  if (rejection_transform != nullptr) {
    RejectStrayFeatures(*rejection_transform, options_.max_transform_residual(), list.get());
  }
  if (output_features != nullptr) *output_features = *list;
  buffer_->AddDatum("features", std::move(list));
  if (compute_feature_descriptors_) cvx::Mat::ViewOf(frame).copyTo(prev_frame_);
  ++num_frames_;
  return true;
}

int MotionAnalysis::TrackIndex() const {
  const TrackingOptions& tracking = options_.flow_options().tracking_options();
  if (tracking.tracking_policy() != TrackingOptions::POLICY_MULTI_FRAME) return 0;
  return std::min({options_.multi_frame_track_index(), tracking.multi_frames_to_track() - 1,
                   std::max(num_frames_ - 1, 0)});
}

int MotionAnalysis::GetResults(bool flush, Results<RegionFlowFeatureList>* features,
                               Results<CameraMotion>* camera_motions,
                               Results<SalientPointFrame>* saliency) {
  MEASURE_TIME("GetResults");
  const int num_new_feature_lists = buffer_->BufferSize("features") - overlap_start_;
  CHECK_GE(num_new_feature_lists, 0);
  if (!flush && num_new_feature_lists < options_.estimation_clip_size()) return 0;
  CHECK_WITH_TEXT(options_.compute_saliency() == (saliency != nullptr),
                  "compute_saliency == saliency != nullptr")
      << "Computing saliency requires saliency output and vice versa";

  if (num_new_feature_lists > 0) EstimateNewFrames();
  CHECK(buffer_->HaveEqualSize({"features", "motion"}));
  if (motion_saliency_) ComputeSaliency();
  return OutputResults(flush, features, camera_motions, saliency);
}

void MotionAnalysis::EstimateNewFrames() {
  auto lists = buffer_->GetReferences<RegionFlowFeatureList>("features");
  lists.erase(lists.begin(), lists.begin() + overlap_start_);
  std::vector<CameraMotion> motions;
  motion_estimation_->EstimateMotions(options_.post_irls_smoothing(), &lists, &motions);
  for (const CameraMotion& motion : motions) buffer_->AddDatum("motion", motion);
}

void MotionAnalysis::ComputeSaliency() {
  MEASURE_TIME("Saliency computation.");
  CHECK_EQ(overlap_start_, buffer_->BufferSize("saliency"));
  const MotionAnalysisOptions::ForegroundOptions& foreground = options_.foreground_options();
  for (int i = overlap_start_; i < buffer_->BufferSize("features"); ++i) {
    const auto& list = *buffer_->GetDatum<RegionFlowFeatureList>("features", i);
    const CameraMotion* motion = foreground.threshold_coverage_scaling()
                                     ? buffer_->GetDatum<CameraMotion>("motion", i)
                                     : nullptr;
    std::vector<float> weights;
    ComputeForegroundWeights(list, foreground.foreground_threshold(), foreground.foreground_gamma(),
                             motion, &weights);
    SalientPointFrame points;
    motion_saliency_->SaliencyFromFeatures(list, &weights, &points);
    buffer_->AddDatum("saliency", points);
  }
  CHECK(buffer_->HaveEqualSize({"features", "motion", "saliency"}));

  buffer_->DiscardDatum("output_saliency", buffer_->BufferSize("output_saliency"));
  for (const auto* points : buffer_->GetConstReferences<SalientPointFrame>("saliency")) {
    buffer_->AddDatum("output_saliency", *points);
  }
  auto output = buffer_->GetReferences<SalientPointFrame>("output_saliency");
  if (options_.select_saliency_inliers()) motion_saliency_->FilterSalientPoints(&output, false);
  if (options_.filter_saliency()) motion_saliency_->SmoothSalientPoints(&output);
}

// Called only from GetResults, after its checks of the outputs and of the tags' sizes, so they
// are not repeated here; nor is the count of frames kept as context, which cannot be negative.
int MotionAnalysis::OutputResults(bool flush, Results<RegionFlowFeatureList>* features,
                                  Results<CameraMotion>* camera_motions,
                                  Results<SalientPointFrame>* saliency) {
  buffer_->DiscardData(buffer_->AllTags(), prev_overlap_start_);

  // The last frames wait for their successors, and those before them stay as their context.
  const int overlap = flush ? 0 : saliency_overlap_;
  const int count = std::max(buffer_->MaxBufferSize() - overlap, 0);
  const int num_released = std::max(count - overlap, 0);

  for (int i = 0; i < count; ++i) {
    auto list = TakeOrCopy<RegionFlowFeatureList>(buffer_.get(), "features", i, i < num_released);
    auto motion = TakeOrCopy<CameraMotion>(buffer_.get(), "motion", i, i < num_released);
    if (options_.subtract_camera_motion_from_features()) {
      std::vector<RegionFlowFeatureList*> lists = {list.get()};
      SubtractCameraMotionFromFeatures({*motion}, &lists);
    }
    if (features != nullptr) features->push_back(std::move(list));
    if (camera_motions != nullptr) camera_motions->push_back(std::move(motion));
    if (saliency != nullptr) {
      saliency->push_back(buffer_->ReleaseDatum<SalientPointFrame>("output_saliency", i));
    }
  }

  prev_overlap_start_ = count - num_released;
  CHECK(buffer_->TruncateBuffer(flush));
  overlap_start_ = buffer_->MaxBufferSize();
  return count;
}

}  // namespace video::stabilization
