#include "base/logging.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/models/motion_models.h"
#include "pictor/stabilize/path/warp_points.h"
#include "pictor/stabilize/selection/frame_selection_input.h"

#undef LOG_SOURCE
#define LOG_SOURCE \
  "video/content_analysis/motion_stabilization/frame_selection/frame_similarity_input"

namespace video::stabilization {
namespace {

// Drift is counted in units of 2 % of the frame diagonal, squared.
constexpr float kDriftCostScale = 2500;
constexpr float kOuterFramePenalty = 100;
constexpr float kUnstablePenalty = 0.5f;
constexpr float kUnstableSimilarityPenalty = 0.1f;

// The displacement of the interior grid, each point weighted by the length of its own
// displacement.
Vector2f MeanDisplacement(const LinearSimilarityModel& model, int width, int height) {
  Vector2f weighted_sum;
  float total_weight = 0;
  for (const Vector2f& point : *WarpPointsLUT::GetWarpPoints(width, height, /*interior=*/true)) {
    const Vector2f displacement = LinearSimilarityAdapter::TransformPoint(model, point) - point;
    const float weight = displacement.Norm();
    weighted_sum += displacement * weight;
    total_weight += weight;
  }
  if (static_cast<double>(total_weight) < 1e-6) return {};
  return weighted_sum / total_weight;
}

LinearSimilarityModel AsLinearSimilarity(const CameraMotion& motion) {
  LinearSimilarityModel model;
  CameraMotionToLinearSimilarity(motion, &model);
  return model;
}

}  // namespace

void FrameSimilarityInput::Configure(const FrameSelectionInputOptions& options) {
  if (options.HasExtension(FrameSimilarityExif::ext)) {
    LOG(ERROR) << "Frame similarity from EXIF data is not implemented yet; ignoring it.";
  }
}

bool FrameSimilarityInput::AddData(const std::vector<morvane::Packet>& packets) {
  if (packets.size() != 2 || !packets[0].CheckPacketType<RegionFlowFeatureList>().ok() ||
      !packets[1].CheckPacketType<CameraMotion>().ok()) {
    LOG(ERROR) << "Passed data is not of type "
               << "{RegionFlowFeatureList, CameraMotion}";
    return false;
  }
  features_.push_back(packets[0].Get<RegionFlowFeatureList>());
  const CameraMotion& motion = packets[1].Get<CameraMotion>();
  camera_motions_.push_back(motion);
  if (frame_width_ < 0 || frame_height_ < 0) {
    frame_width_ = static_cast<int>(motion.frame_width());
    frame_height_ = static_cast<int>(motion.frame_height());
    normalization_ = LinearSimilarityAdapter::ScaleByDiagonal(frame_width_, frame_height_);
  }
  const LinearSimilarityModel model = AsLinearSimilarity(motion);
  paths_.push_back(paths_.empty() ? model : LinearSimilarityAdapter::Compose(paths_.back(), model));
  return true;
}

float FrameSimilarityInput::UnaryCost(int frame) const {
  const CameraMotion& motion = camera_motions_[frame];
  const int num_frames = NumFrames();
  const bool outer = frame < num_frames / 3 || frame > 2 * num_frames / 3;
  if (outer && (HasFlag(motion, CameraMotion::FLAG_BLURRY_FRAME) ||
                motion.type() == CameraMotion::INVALID)) {
    return kOuterFramePenalty;
  }
  if (motion.type() == CameraMotion::UNSTABLE) return kUnstablePenalty;
  if (motion.type() == CameraMotion::UNSTABLE_SIM) return kUnstableSimilarityPenalty;
  return 0;
}

bool FrameSimilarityInput::GetPreviousData(int prev_frame, PathInfo* path) const {
  const auto it = previous_states_.find(prev_frame);
  if (it == previous_states_.end()) return false;
  const auto* info = std::any_cast<PathInfo>(&it->second);
  if (info == nullptr) return false;
  *path = *info;
  return true;
}

Vector2f FrameSimilarityInput::NormalisedDisplacement(int a, int b) const {
  const LinearSimilarityModel relative =
      LinearSimilarityAdapter::Compose(LinearSimilarityAdapter::Invert(paths_[a]), paths_[b]);
  return LinearSimilarityAdapter::TransformPoint(
      normalization_, MeanDisplacement(relative, frame_width_, frame_height_));
}

float FrameSimilarityInput::PairwiseCost(int prev_frame, int frame) const {
  PathInfo previous;
  GetPreviousData(prev_frame, &previous);  // A path not yet started has no drift.
  const float drift = (previous.drift + NormalisedDisplacement(prev_frame, frame)).Norm();
  if (drift <= previous.max_drift) return 0;
  return (drift * drift - previous.max_drift * previous.max_drift) * kDriftCostScale;
}

void FrameSimilarityInput::CommitTransition(int prev_frame, int frame) {
  PathInfo path;
  Vector2f displacement;
  if (prev_frame >= 0) {
    CHECK_WITH_TEXT(GetPreviousData(prev_frame, &path), "GetPreviousData(prev_frame, &prev_path)");
    displacement = NormalisedDisplacement(prev_frame, frame);
  } else {
    displacement = LinearSimilarityAdapter::TransformPoint(normalization_, {});
  }
  path.drift += displacement;
  path.max_drift = std::max(path.drift.Norm(), path.max_drift);
  current_states_[frame] = path;
}

void FrameSimilarityInput::AddResults(const FrameSelectionSolution& solution,
                                      FrameSelectionResults* results) const {
  CHECK_ONE_RESULT_PER_SELECTED_FRAME(solution, *results);
  const std::vector<int> starts = ResultRangeStarts(solution, *results);
  CHECK_WITH_TEXT(features_.size() == camera_motions_.size(),
                  "features_.size() == camera_motions_.size()");
  // An empty selection has no first result to fill.
  if (results->empty()) return;
  *(*results)[0]->mutable_camera_motion() = camera_motions_[0];
  *(*results)[0]->mutable_features() = features_[0];
  for (size_t k = 1; k < results->size(); ++k) {
    const int first = starts[k];
    const int last = solution.selected_frames[k];
    CHECK_RESULT_RANGE(first, last, camera_motions_.size(), "camera_motions_");
    FrameSelectionResult& result = *(*results)[k];
    *result.mutable_camera_motion() = ComposeMotionRange(camera_motions_, first, last);
    *result.mutable_features() =
        first == last ? features_[first] : IntersectFeatures(features_[first], features_[last]);
  }
}

REGISTER_CLASS(FrameSelectionInputRegisterer, FrameSimilarityInput,
               [] { return std::make_unique<FrameSimilarityInput>(); });

}  // namespace video::stabilization
