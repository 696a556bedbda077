#include "pictor/stabilize/driver/stabilize_images.h"

#include <algorithm>
#include <numeric>
#include <opencv2/imgproc.hpp>

#include "base/logging.h"
#include "pictor/stabilize/crop/cropper_wrapper.h"
#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/motion/filter/motion_filter.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/motion_analysis.h"
#include "pictor/stabilize/path/stabilizer.h"
#include "pictor/stabilize/selection/frame_selection.h"
#include "pictor/stabilize/selection/sequence_selection.h"
#include "pictor/stabilize/tone/tone_estimation.h"
#include "pictor/stabilize/tone/tone_stabilization.h"
#include "pictor/stabilize/tone/tone_warp.h"

#undef LOG_SOURCE
#define LOG_SOURCE "video/content_analysis/motion_stabilization/stabilize_images"

namespace video::stabilization {
namespace {

constexpr char kFrameSimilarity[] = "frame_similarity";
constexpr double kFramesPerSecond = 30;

// Under frame selection with a closed loop the path must move less and crop more readily.
constexpr float kClosedLoopVelocityFactor = 10;
constexpr float kClosedLoopAutoCropObjectiveRatio = 10;

int64_t TimestampOfFrame(int frame) {
  return static_cast<int64_t>(static_cast<float>(frame) / kFramesPerSecond * 1000000.0);
}

// The tone stages see colour channels only: an RGBA frame gives them a copy of its RGB part.
cvx::Mat ColourCopy(const cvx::Mat& frame) {
  if (frame.channels() != 4) return frame.clone();
  cv::Mat colour;
  cv::cvtColor(frame, colour, cv::COLOR_RGBA2RGB);
  return cvx::Mat::ViewOf(colour);
}

bool IsEmptyFrame(const cvx::Mat& frame) {
  return frame.empty() || frame.rows == 0 || frame.cols == 0;
}

void ResetLoopStart(CameraMotion* motion, RegionFlowFeatureList* flow) {
  ResetToIdentity(motion, /*consider_valid=*/true);
  if (flow != nullptr) flow->clear_feature();
}

template <typename T>
std::vector<T> Dereferenced(std::vector<std::unique_ptr<T>>* owned) {
  std::vector<T> values;
  values.reserve(owned->size());
  for (auto& value : *owned) values.push_back(std::move(*value));
  owned->clear();
  return values;
}

// The entries of the selected positions. A position that follows a gap gets the composition of
// the entries over the gap, made by `bridge` from the skipped ones (first..last inclusive).
template <typename T, typename Bridge>
void KeepSelected(const std::vector<int>& selection, const Bridge& bridge, std::vector<T>* list) {
  if (list->empty()) return;
  std::vector<T> kept;
  kept.reserve(selection.size());
  for (size_t k = 0; k < selection.size(); ++k) {
    const int position = selection[k];
    const int previous = k == 0 ? position : selection[k - 1];
    kept.push_back(position - previous > 1 ? bridge(*list, previous + 1, position)
                                           : (*list)[position]);
  }
  *list = std::move(kept);
}

// Entries that need no bridging: the selected position's own.
template <typename T>
T SelectedEntry(const std::vector<T>& list, int, int selected) {
  return list[selected];
}

CameraMotion ComposeMotions(const std::vector<CameraMotion>& motions, int first, int last) {
  CameraMotion motion = motions[first];
  for (int k = first + 1; k <= last; ++k) motion = ComposeCameraMotions(motion, motions[k]);
  return motion;
}

// Tracks that run over a gap, re-pointed through each skipped frame. Lists without long tracks
// cannot be joined; the flow of the selected frame then stands alone.
RegionFlowFeatureList ConcatenateFlows(const std::vector<RegionFlowFeatureList>& flows, int first,
                                       int last) {
  RegionFlowFeatureList flow = flows[first];
  for (int k = first + 1; k <= last; ++k) {
    if (!flow.long_tracks() || !flows[k].long_tracks()) return flows[last];
    RegionFlowFeatureList joined;
    IntersectRegionFlowFeatureLists(flow, FeatureMatchLocation, &flows[k], &joined);
    flow = std::move(joined);
  }
  return flow;
}

}  // namespace

StabilizeImages::StabilizeImages(const StabilizeImagesOptions& options) : options_(options) {
  if (options_.normalize_color() &&
      options_.motion_analysis_options().estimation_clip_size() != 1) {
    LOG(WARNING) << "Color normalization requires estimation clip size to be "
                 << "set to 1. Resetting value.";
    options_.mutable_motion_analysis_options()->set_estimation_clip_size(1);
  }
  Reset();
}

StabilizeImages::~StabilizeImages() = default;

void StabilizeImages::Reset() {
  motion_analysis_.reset();
  sequence_selection_.reset();
  frame_selection_.reset();
  cropper_wrapper_.reset();
  tone_estimation_.reset();
  tone_warp_.reset();
  region_flows_.clear();
  camera_motions_.clear();
  crop_transforms_.clear();
  tone_changes_.clear();
  gain_bias_models_.clear();
  points_.clear();
  output_width_ = output_height_ = 0;
  input_width_ = input_height_ = 0;
  first_frame_width_ = first_frame_height_ = 0;
  first_frame_had_points_ = false;
  loop_in_lists_ = false;
  prev_frame_ = cvx::Mat();
  last_frame_ = cvx::Mat();
}

void StabilizeImages::InitializeForSize(int width, int height) {
  CHECK_WITH_TEXT(input_width_ == 0 && input_height_ == 0,
                  "input_width_ == 0 && input_height_ == 0")
      << "Can only be called after constructor or Reset!";
  input_width_ = width;
  input_height_ = height;
  motion_analysis_ =
      std::make_unique<MotionAnalysis>(options_.motion_analysis_options(), width, height);
  sequence_selection_ =
      std::make_unique<SequenceSelection>(options_.sequence_selection_options(), width, height);
  if (options_.selection_mode() == StabilizeImagesOptions::SELECTION_FRAMES) {
    frame_selection_ = std::make_unique<FrameSelection>(options_.frame_selection_options());
    frame_selection_->AddInput(kFrameSimilarity, 1.0f, std::make_unique<FrameSimilarityInput>());
  }
  if (options_.normalize_color()) {
    tone_estimation_ =
        std::make_unique<ToneEstimation>(options_.tone_estimation_options(), width, height);
  }
}

bool StabilizeImages::RefusedAfterLoop(const char* operation) const {
  if (!loop_in_lists_) return false;
  LOG(ERROR) << "Cannot " << operation << ": the loop of this burst is closed already, and a "
             << "driver stabilizes its burst once.";
  return true;
}

bool StabilizeImages::AddFrame(const cvx::Mat& frame, const FramePoints* points) {
  if (IsEmptyFrame(frame)) return false;
  if (RefusedAfterLoop("AddFrame")) return false;
  if (first_frame_width_ != 0 && first_frame_height_ != 0) {
    if (frame.cols != first_frame_width_ || frame.rows != first_frame_height_) {
      LOG(ERROR) << "Not all frames are of the same size.";
      return false;
    }
    // Judged by the first frame, not by points_: a frame that motion analysis refused leaves no
    // points behind, and a burst whose first frame was refused so would refuse every later frame
    // that comes with points.
    if ((points != nullptr) != first_frame_had_points_) {
      LOG(ERROR) << "Points if present should be specified for every frame.";
      return false;
    }
  } else {
    first_frame_width_ = frame.cols;
    first_frame_height_ = frame.rows;
    first_frame_had_points_ = points != nullptr;
  }
  if (input_width_ == 0 || input_height_ == 0) InitializeForSize(frame.cols, frame.rows);
  if (options_.normalize_color()) {
    prev_frame_ = last_frame_;
    last_frame_ = ColourCopy(frame);
  }
  if (!motion_analysis_->AddFrame(frame, TimestampOfFrame(frame_count_))) {
    LOG(ERROR) << "Error during motion analysis";
    // The frame is in no list, so it must not stand as the previous frame either: the next
    // frame's tone change would be measured against a frame that has no motion or flow.
    if (options_.normalize_color()) last_frame_ = prev_frame_;
    return false;
  }
  // Only a frame that motion analysis took gets its points, so that the points stay one list
  // per frame position.
  if (points != nullptr) points_.push_back(*points);
  FlushMotionAnalysis(false, &camera_motions_, &region_flows_, &tone_changes_);
  ++frame_count_;
  return true;
}

void StabilizeImages::FlushMotionAnalysis(bool flush, std::vector<CameraMotion>* camera_motions,
                                          std::vector<RegionFlowFeatureList>* region_flows,
                                          std::vector<ToneChange>* tone_changes) {
  CHECK_WITH_TEXT(motion_analysis_ != nullptr, "motion_analysis_");
  MotionAnalysis::Results<RegionFlowFeatureList> features;
  MotionAnalysis::Results<CameraMotion> motions;
  if (motion_analysis_->GetResults(flush, &features, &motions) > 0) {
    for (const auto& feature_list : features) {
      region_flows->push_back(*feature_list);
      ToneChange tone_change;
      if (options_.normalize_color()) {
        // The clip size is 1 then, so these are the features of the frame just added.
        tone_estimation_->EstimateToneChange(
            *feature_list, last_frame_, frame_count_ > 0 ? &prev_frame_ : nullptr, &tone_change);
      }
      tone_changes->push_back(tone_change);
    }
    for (const auto& motion : motions) camera_motions->push_back(*motion);
  }
  if (flush && options_.filter_camera_motions()) {
    MotionFilterOptions filter_options;
    filter_options.set_detect_blur(true);
    MotionFilter(filter_options, input_width_, input_height_).ProcessBatch(&camera_motions_);
  }
}

bool StabilizeImages::ComputeCameraMotions(const std::vector<cvx::Mat>& frames,
                                           std::vector<CameraMotion>* camera_motions,
                                           std::vector<RegionFlowFeatureList>* region_flows,
                                           std::vector<ToneChange>* tone_changes) const {
  CHECK_WITH_TEXT(camera_motions != nullptr, "camera_motions");
  CHECK_WITH_TEXT(region_flows != nullptr, "region_flows");
  camera_motions->clear();
  region_flows->clear();
  tone_changes->clear();
  if (frames.empty()) return true;
  CHECK_WITH_TEXT(input_width_ > 0, "input_width_ > 0");
  CHECK_WITH_TEXT(input_height_ > 0, "input_height_ > 0");
  MotionAnalysis analysis(options_.motion_analysis_options(), input_width_, input_height_);
  std::unique_ptr<ToneEstimation> tone_estimation;
  std::vector<cvx::Mat> colours;
  // As in InitializeForSize, tone is estimated only with colour normalisation: without it the
  // stage is not built, so that the options of a stage that is off cannot end the process.
  if (options_.normalize_color()) {
    tone_estimation = std::make_unique<ToneEstimation>(options_.tone_estimation_options(),
                                                       input_width_, input_height_);
    for (const cvx::Mat& frame : frames) colours.push_back(ColourCopy(frame));
  }
  int tone_frame = 0;
  for (size_t j = 0; j < frames.size(); ++j) {
    if (!analysis.AddFrame(frames[j], /*timestamp_usec=*/0)) {
      LOG(ERROR) << "Error during motion analysis";
      return false;
    }
    MotionAnalysis::Results<RegionFlowFeatureList> features;
    MotionAnalysis::Results<CameraMotion> motions;
    analysis.GetResults(j + 1 == frames.size(), &features, &motions);
    for (const auto& feature_list : features) {
      region_flows->push_back(*feature_list);
      ToneChange tone_change;
      if (tone_estimation != nullptr) {
        tone_estimation->EstimateToneChange(*feature_list, colours[tone_frame],
                                            tone_frame > 0 ? &colours[tone_frame - 1] : nullptr,
                                            &tone_change);
      }
      tone_changes->push_back(tone_change);
      ++tone_frame;
    }
    for (const auto& motion : motions) camera_motions->push_back(*motion);
  }
  const size_t n = frames.size();
  if (camera_motions->size() != n || region_flows->size() != n || tone_changes->size() != n) {
    LOG(ERROR) << "Unexpected number of motions computed. "
               << "Expected " << n << " got motions: " << camera_motions->size()
               << " and features:  " << region_flows->size();
    return false;
  }
  return true;
}

bool StabilizeImages::StabilizeAll(int* first_index, int* last_index, bool* can_loop_close) {
  if (RefusedAfterLoop("StabilizeAll")) return false;
  // A driver that never took a frame has no motion analysis to flush: it is answered as an empty
  // burst, where flushing would end the process.
  if (motion_analysis_ == nullptr) {
    LOG(WARNING) << "Encountered empty frames array. Nothing to do.";
    return false;
  }
  FlushMotionAnalysis(true, &camera_motions_, &region_flows_, &tone_changes_);
  if (camera_motions_.empty()) {
    LOG(WARNING) << "Encountered empty frames array. Nothing to do.";
    return false;
  }
  selected_indices_.resize(camera_motions_.size());
  std::iota(selected_indices_.begin(), selected_indices_.end(), 0);
  if (camera_motions_.size() == 1) return true;
  if (!sequence_selection_->Initialize(camera_motions_, options_.close_loop())) return false;
  if (!SelectFrames(can_loop_close)) return false;
  *first_index = selected_indices_.front();
  *last_index = selected_indices_.back();
  return true;
}

bool StabilizeImages::SelectFrames(bool* can_loop_close) {
  CHECK_WITH_TEXT(can_loop_close != nullptr, "can_loop_close");
  switch (options_.selection_mode()) {
    case StabilizeImagesOptions::SELECTION_NONE:
      return true;
    case StabilizeImagesOptions::SELECTION_SEQUENCE: {
      *can_loop_close = true;
      const int discontinuities = sequence_selection_->CheckDiscontinuities(camera_motions_);
      if (discontinuities & SELECTION_ERROR) return false;
      if (discontinuities & SELECTION_KEEP_ALL) return true;
      std::vector<int> selection;
      if (sequence_selection_->SelectContinuousSequence(camera_motions_, &selection) &
          SELECTION_ERROR) {
        return false;
      }
      TrimToSelection(selection);
      return true;
    }
    case StabilizeImagesOptions::SELECTION_FRAMES:
      return SelectByFrameSelection(can_loop_close);
  }
  return false;
}

bool StabilizeImages::SelectByFrameSelection(bool* can_loop_close) {
  for (size_t i = 0; i < camera_motions_.size(); ++i) {
    FrameSelection::FrameData data;
    data[kFrameSimilarity] = {
        morvane::Adopt(std::make_unique<RegionFlowFeatureList>(region_flows_[i])),
        morvane::Adopt(std::make_unique<CameraMotion>(camera_motions_[i]))};
    frame_selection_->AddTimestamp(static_cast<int64_t>(i), data);
  }
  FrameSelectionResults results;
  float cost = 0;
  if (!frame_selection_->GetResults(0, &results, &cost).ok()) return false;
  const auto& evaluator_options =
      options_.frame_selection_options().criteria(0).solution_evaluator().options();
  *can_loop_close =
      cost <=
      evaluator_options.GetExtension(ShortClipSolutionEvaluatorOptions::ext).absolute_bound();
  std::vector<int> selection;
  for (const auto& result : results) selection.push_back(result->frame_idx());
  TrimToSelection(selection);
  return true;
}

int StabilizeImages::TrimToSelection(const std::vector<int>& selection) {
  const int size = static_cast<int>(selection.size());
  if (selection.size() == camera_motions_.size()) return size;
  for (size_t k = 1; k < selection.size(); ++k) {
    if (selection[k] - selection[k - 1] > 1 && !tone_changes_.empty()) {
      LOG(WARNING) << "Performing trimming of input array to non adjacent "
                   << "selection with ToneChange present. Errors are expected.";
      break;
    }
  }
  KeepSelected(selection, ComposeMotions, &camera_motions_);
  KeepSelected(selection, ConcatenateFlows, &region_flows_);
  KeepSelected(selection, SelectedEntry<ToneChange>, &tone_changes_);
  KeepSelected(selection, SelectedEntry<CropTransform>, &crop_transforms_);
  KeepSelected(selection, SelectedEntry<FramePoints>, &points_);
  KeepSelected(selection, SelectedEntry<int>, &selected_indices_);
  if (!selection.empty()) ResetLoopStart(&camera_motions_[0], &region_flows_[0]);
  return size;
}

bool StabilizeImages::CloseLoop(const cvx::Mat& from_frame, const cvx::Mat& to_frame,
                                bool* closed) {
  *closed = false;
  CHECK_WITH_TEXT(options_.close_loop(), "options_.close_loop()");
  std::vector<CameraMotion> loop_motions;
  std::vector<RegionFlowFeatureList> loop_flows;
  std::vector<ToneChange> loop_tones;
  if (!ComputeCameraMotions({from_frame, to_frame}, &loop_motions, &loop_flows, &loop_tones)) {
    return false;
  }
  if (loop_motions.size() != 2 || loop_flows.size() != 2 || loop_tones.size() != 2) {
    LOG(ERROR) << "Unexpected length for loop_motions or loop_flows.";
    return false;
  }
  // The loop motion bridges the whole burst.
  const int span = static_cast<int>(camera_motions_.size()) - 1;
  if (!sequence_selection_->IsContinuous(loop_motions[1], span)) return true;
  // When the last and the first frame share no feature, motion estimation has nothing to measure
  // and answers with a valid identity, which passes any continuity bound: closing the loop on it
  // would claim that the burst came back exactly to where it started, unmeasured, and bend the
  // path of a pan back to its start, leaving the output shakier than the input.
  if (loop_flows[1].feature_size() == 0) return true;
  *closed = true;
  camera_motions_[0] = loop_motions[1];
  region_flows_[0] = loop_flows[1];
  tone_changes_[0] = loop_tones[1];
  camera_motions_[0] = RefineCameraMotion(camera_motions_);
  return true;
}

bool StabilizeImages::CloseLoopFromMotions(bool can_loop_close) {
  if (can_loop_close) {
    camera_motions_[0] = RefineCameraMotion(camera_motions_);
    return true;
  }
  if (!options_.reverse_loop_fallback()) return false;
  PlayBackwards();
  return true;
}

// Appends positions n-2 .. 1 in reverse, so that the burst plays forward and back and its end
// meets its start.
void StabilizeImages::PlayBackwards() {
  loop_in_lists_ = true;
  const int n = static_cast<int>(camera_motions_.size());
  for (int k = n - 2; k >= 1; --k) {
    camera_motions_.push_back(InvertCameraMotion(camera_motions_[k + 1]));
    RegionFlowFeatureList inverted;
    InvertRegionFlowFeatureList(region_flows_[k + 1], &inverted);
    region_flows_.push_back(std::move(inverted));
    tone_changes_.push_back(tone_changes_[k + 1]);
    selected_indices_.push_back(selected_indices_[k]);
  }
  // Stabilize plays back only bursts of two or more kept frames; position 1 must exist.
  if (n < 2) return;
  camera_motions_[0] = InvertCameraMotion(camera_motions_[1]);
  RegionFlowFeatureList inverted;
  InvertRegionFlowFeatureList(region_flows_[1], &inverted);
  region_flows_[0] = std::move(inverted);
  tone_changes_[0] = tone_changes_[1];
}

bool StabilizeImages::ComputeCropTransforms(
    bool closed_loop, std::vector<std::unique_ptr<StabilizedCameraPathFrame>>* path_frames) {
  crop_transforms_.clear();
  if (path_frames != nullptr) path_frames->clear();
  if (camera_motions_.empty()) return true;

  StabilizerOptions stabilizer_options = options_.stabilizer_options();
  // The path solver closes its own loop too; both follow the loop as it now stands. The presets
  // set the path's flag from the driver's close_loop option, so left alone it would close the path
  // of a burst whose loop stayed open (a pan), bending it back to its start with no frame that
  // leads there.
  stabilizer_options.set_close_loop(closed_loop);
  auto* stabilization = stabilizer_options.mutable_motion_stabilization_options();
  stabilization->mutable_optimal_space_time_path_options()->set_close_loop(closed_loop);
  stabilization->set_crop_scale_x(options_.crop_scale_x());
  stabilization->set_crop_scale_y(options_.crop_scale_y());
  if (options_.selection_mode() == StabilizeImagesOptions::SELECTION_FRAMES && closed_loop) {
    auto* objective =
        stabilization->mutable_optimal_space_time_path_options()->mutable_stabilization_objective();
    objective->set_velocity_weight(objective->velocity_weight() * kClosedLoopVelocityFactor);
    stabilization->set_auto_crop_objective_ratio(kClosedLoopAutoCropObjectiveRatio);
    stabilization->set_auto_crop_objective_threshold(
        stabilization->auto_crop_objective_threshold() / 2);
  }
  stabilizer_options.set_clip_size(-1);

  Stabilizer stabilizer(stabilizer_options, input_width_, input_height_);
  for (const CameraMotion& motion : camera_motions_) stabilizer.AddCameraMotion(motion);
  std::vector<std::unique_ptr<CropTransform>> crops;
  stabilizer.ProcessFrames(true, &crops, path_frames, nullptr);
  if (crops.size() != camera_motions_.size()) {
    LOG(ERROR) << "Unexpected number of crop transforms computed.";
    return false;
  }
  crop_transforms_ = Dereferenced(&crops);
  return true;
}

void StabilizeImages::OpenLoop(bool* closed_loop) {
  *closed_loop = false;
  ResetLoopStart(&camera_motions_[0], &region_flows_[0]);
}

bool StabilizeImages::CheckStabilizedSequence(bool* closed_loop, bool* sequence_rejected) {
  const int verdict =
      sequence_selection_->JudgeResidualMotion(camera_motions_, crop_transforms_, *closed_loop);
  if (verdict & SELECTION_ERROR) return false;
  if (verdict & SELECTION_REJECT) {
    if (sequence_rejected != nullptr) *sequence_rejected = true;
    return false;
  }
  if (*closed_loop && (verdict & SELECTION_OPEN_LOOP)) {
    OpenLoop(closed_loop);
    if (!ComputeCropTransforms(false, nullptr)) return false;
  }
  std::vector<int> selection;
  if (sequence_selection_->SelectZeroMotionSequence(camera_motions_, crop_transforms_, &selection) &
      SELECTION_ERROR) {
    return false;
  }
  TrimToSelection(selection);
  return true;
}

void StabilizeImages::StabilizeTone() {
  if (options_.normalize_color()) {
    ToneStabilization(options_.tone_stabilization_options())
        .StabilizeTone(tone_changes_, 0, 0, &gain_bias_models_, nullptr);
  } else {
    gain_bias_models_.resize(tone_changes_.size());
  }
}

void AppendLoopRecord(std::vector<CropTransform>* crop_transforms) {
  crop_transforms->back().set_clip_boundary(false);
  CropTransform virtual_frame = crop_transforms->front();
  virtual_frame.set_virtual_frame(true);
  crop_transforms->push_back(virtual_frame);
}

// A closed loop ends in a copy of its first frame, which is not shown.
void StabilizeImages::AppendLoopFrame() {
  loop_in_lists_ = true;
  camera_motions_.push_back(camera_motions_.front());
  region_flows_.push_back(region_flows_.front());
  tone_changes_.push_back(tone_changes_.front());
  gain_bias_models_.push_back(gain_bias_models_.front());
  if (!points_.empty()) points_.push_back(points_.front());
  AppendLoopRecord(&crop_transforms_);
}

bool StabilizeImages::Stabilize(const cvx::Mat& first_frame, const cvx::Mat& last_frame,
                                bool can_loop_close, std::vector<int>* selected_indices,
                                bool* closed_loop, bool* sequence_rejected) {
  CHECK_WITH_TEXT(selected_indices != nullptr, "selected_indices");
  CHECK_WITH_TEXT(closed_loop != nullptr, "closed_loop");
  // The lists end in the way back to the first frame: closing the loop again would add a second.
  if (RefusedAfterLoop("Stabilize")) return false;
  *closed_loop = false;
  if (sequence_rejected != nullptr) *sequence_rejected = false;
  *selected_indices = selected_indices_;
  if (selected_indices_.size() < 2) return true;

  const bool frame_mode = options_.selection_mode() == StabilizeImagesOptions::SELECTION_FRAMES;
  if (options_.close_loop()) {
    if (frame_mode) {
      *closed_loop = CloseLoopFromMotions(can_loop_close);
    } else if (!IsEmptyFrame(first_frame) && !IsEmptyFrame(last_frame)) {
      if (!CloseLoop(last_frame, first_frame, closed_loop)) return false;
    }
  }

  std::vector<std::unique_ptr<StabilizedCameraPathFrame>> path_frames;
  if (!ComputeCropTransforms(*closed_loop, frame_mode ? &path_frames : nullptr)) return false;

  bool path_check_passed = false;
  if (frame_mode) {
    std::vector<const StabilizedCameraPathFrame*> frames;
    for (const auto& frame : path_frames) frames.push_back(frame.get());
    path_check_passed = IsLoopMotionSmall(frames);
    if (can_loop_close && !path_check_passed) {
      OpenLoop(closed_loop);
      // Should the path without the loop fail too, the crops of the closed loop stay.
      std::vector<CropTransform> closed_loop_crops = crop_transforms_;
      if (!ComputeCropTransforms(false, nullptr)) {
        LOG(WARNING) << "Keeping the crops of the closed loop.";
        crop_transforms_ = std::move(closed_loop_crops);
      }
    }
  } else if (options_.selection_mode() == StabilizeImagesOptions::SELECTION_SEQUENCE) {
    if (!CheckStabilizedSequence(closed_loop, sequence_rejected)) return false;
  }

  StabilizeTone();
  if (*closed_loop) AppendLoopFrame();
  CreateCropperWrapper(frame_mode && can_loop_close && path_check_passed, *closed_loop,
                       can_loop_close);
  *selected_indices = selected_indices_;
  return true;
}

void StabilizeImages::CreateCropperWrapper(bool path_check_passed, bool closed_loop,
                                           bool can_loop_close) {
  CropperWrapperParams params;
  params.frame_width = input_width_;
  params.frame_height = input_height_;
  params.stabilizer_crop_scale_x = options_.crop_scale_x();
  params.stabilizer_crop_scale_y = options_.crop_scale_y();
  params.lower_param_camera_model = CropModelOptions::LINEAR_SIMILARITY;
  params.higher_param_camera_model = CropModelOptions::HOMOGRAPHY;
  params.options = options_.cropper_wrapper_options();
  params.show_crop_scale = options_.stabilizer_options().motion_stabilization_options().auto_crop();
  params.warp_points = !points_.empty();
  // The wrapper keeps copies of the flows rather than pointers into region_flows_, which frames
  // added after stabilising may move while this wrapper still serves WarpOutputFrame.
  params.reference_feature_lists = false;

  auto* wobble = params.options.mutable_cropper_options()->mutable_wobble_suppression_options();
  if (path_check_passed) wobble->set_bidirectional_warping(false);
  wobble->set_skip_virtual_frame_key_frame(closed_loop != can_loop_close);
  params.options.set_visualize_input_frames(options_.debug_mode());
  params.options.set_visualize_features(options_.debug_mode());
  params.options.set_visualize_warped_points(options_.debug_mode());

  if (!options_.cropper_wrapper_options().output_at_frame_size()) {
    output_width_ = static_cast<int>(input_width_ * crop_transforms_[0].crop_scale_x());
    output_height_ = static_cast<int>(input_height_ * crop_transforms_[0].crop_scale_y());
    const int max_height = options_.max_output_height();
    if (max_height > 0 && output_height_ > max_height) {
      const float shrink = static_cast<float>(max_height) / output_height_;
      output_width_ = std::max(1, static_cast<int>(output_width_ * shrink));
      output_height_ = max_height;
    }
  }
  params.output_width = output_width_;
  params.output_height = output_height_;

  cropper_wrapper_ = std::make_unique<CropperWrapper>();
  cropper_wrapper_->Configure(params, &output_width_, &output_height_);
  for (size_t i = 0; i < crop_transforms_.size(); ++i) {
    cropper_wrapper_->AddFrame(crop_transforms_[i], &camera_motions_[i], &region_flows_[i]);
  }
  cropper_wrapper_->Initialize();
}

bool StabilizeImages::StabilizeFrames(const StabilizeImagesOptions& options,
                                      const std::vector<cvx::Mat>& frames,
                                      const std::vector<FramePoints>* points,
                                      StabilizeFramesResult* result) {
  *result = StabilizeFramesResult();
  StabilizeImages driver(options);
  if (frames.empty()) {
    LOG(WARNING) << "Encountered empty frames array. Nothing to do.";
    return true;
  }
  if (points != nullptr && points->size() != frames.size()) {
    LOG(ERROR) << "Points list is not the same length as frames.";
    return false;
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!driver.AddFrame(frames[i], points != nullptr ? &(*points)[i] : nullptr)) return false;
  }
  int first_index = 0;
  int last_index = static_cast<int>(frames.size()) - 1;
  bool can_loop_close = false;
  if (!driver.StabilizeAll(&first_index, &last_index, &can_loop_close)) return false;
  if (!driver.Stabilize(frames[first_index], frames[last_index], can_loop_close,
                        &result->selected_indices, &result->closed_loop,
                        &result->sequence_rejected)) {
    return false;
  }
  for (const int index : result->selected_indices) {
    cvx::Mat output;
    FramePoints output_points;
    if (!driver.WarpOutputFrame(index, frames[index], &output, &output_points)) continue;
    result->output_frames.push_back(output);
    if (points != nullptr) result->output_points.push_back(std::move(output_points));
  }
  return true;
}

int StabilizeImages::PositionOf(int input_index) const {
  const auto it = std::find(selected_indices_.begin(), selected_indices_.end(), input_index);
  return it == selected_indices_.end() ? -1 : static_cast<int>(it - selected_indices_.begin());
}

cvx::Mat StabilizeImages::ToneWarped(int position, const cvx::Mat& input) {
  // The corrections of the whole clip are set up once, with the first frame that needs them:
  // setting them up for every frame would make the output grow with the square of the clip.
  if (tone_warp_ == nullptr) {
    tone_warp_ = std::make_unique<ToneWarp>(options_.tone_warp_options());
    tone_warp_->Initialize(tone_changes_, gain_bias_models_);
  }
  const ToneWarp& warp = *tone_warp_;
  if (input.channels() != 4) {
    cvx::Mat output(input.rows, input.cols, input.type());
    warp.Apply(position, input, &output);
    return output;
  }
  // The colour channels are corrected; alpha stays as it came.
  const cvx::Mat colour = ColourCopy(input);
  cvx::Mat corrected(colour.rows, colour.cols, colour.type());
  warp.Apply(position, colour, &corrected);
  cvx::Mat output(input.rows, input.cols, input.type());
  const cv::Mat sources[] = {corrected, input};
  cv::Mat destination = output;
  constexpr int kFromTo[] = {0, 0, 1, 1, 2, 2, 6, 3};
  cv::mixChannels(sources, 2, &destination, 1, kFromTo, 4);
  return output;
}

bool StabilizeImages::WarpOutputFrame(int input_index, const cvx::Mat& input_frame,
                                      cvx::Mat* output_frame, FramePoints* output_points) {
  CHECK_WITH_TEXT(input_width_ == input_frame.cols, "input_width_ == input_frame.cols");
  CHECK_WITH_TEXT(input_height_ == input_frame.rows, "input_height_ == input_frame.rows");
  const int position = PositionOf(input_index);
  if (position < 0) return false;
  CHECK_WITH_TEXT(output_frame != nullptr, "output_frame");
  // Fewer than two kept frames are not stabilised, tone included: there are no corrections to
  // warp them by, so the frame is copied as it came.
  if (crop_transforms_.size() < 2) {
    *output_frame = input_frame.clone();
    return true;
  }
  const cvx::Mat source =
      options_.normalize_color() ? ToneWarped(position, input_frame) : input_frame;

  CropData crop_data;
  crop_data.first_frame = position;
  crop_data.num_frames = 1;
  crop_data.frame_views = {source};
  if (options_.debug_mode()) {
    *output_frame = cvx::Mat(2 * output_height_, output_width_, CV_8UC(source.channels()));
    crop_data.output_frame_views = {output_frame->rowRange(0, output_height_)};
    crop_data.resize_frame_views = {output_frame->rowRange(output_height_, 2 * output_height_)};
  } else if (options_.warp_in_place() && input_frame.cols >= output_width_ &&
             input_frame.rows >= output_height_) {
    *output_frame =
        cvx::Mat::MatRegion(input_frame, cvx::Rect(0, 0, output_width_, output_height_));
    crop_data.output_frame_views = {*output_frame};
  } else {
    *output_frame = cvx::Mat(output_height_, output_width_, CV_8UC(source.channels()));
    crop_data.output_frame_views = {*output_frame};
  }
  crop_data.viz_feature_list_views = {&region_flows_[position]};
  // The cropper warps the points in place; a copy keeps the frame's own for the next call.
  FramePoints warped_points;
  if (!points_.empty()) {
    warped_points = points_[position];
    crop_data.warp_point_views = {&warped_points};
  }
  cropper_wrapper_->Apply(position, &crop_data);
  if (output_points != nullptr && !points_.empty()) *output_points = std::move(warped_points);
  return true;
}

bool StabilizeImages::GetWarpGrid(int input_index, WarpGrid* grid) const {
  if (grid == nullptr) {
    LOG(ERROR) << "Cannot GetWarpGrid: grid parameter is null";
    return false;
  }
  if (cropper_wrapper_ == nullptr) {
    LOG(ERROR) << "Cannot GetWarpGrid: cropper wrapper is not set";
    return false;
  }
  const int position = PositionOf(input_index);
  if (position < 0) return false;
  *grid = cropper_wrapper_->GetMappingGrid(position);
  return true;
}

void StabilizeImages::GetWarpGridDimensions(int* width, int* height, int* spacing) const {
  CHECK_WITH_TEXT(cropper_wrapper_ != nullptr, "cropper_wrapper_");
  CHECK_WITH_TEXT(width != nullptr, "width");
  CHECK_WITH_TEXT(height != nullptr, "height");
  const WarpGrid& grid = cropper_wrapper_->GetMappingGrid(0);
  *width = grid.dim_x;
  *height = grid.dim_y;
  *spacing = grid.spacing;
}

}  // namespace video::stabilization
