#include "base/logging.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/models/motion_models.h"
#include "pictor/stabilize/path/warp_points.h"
#include "pictor/stabilize/selection/frame_selection_input.h"

#undef LOG_SOURCE
#define LOG_SOURCE "video/content_analysis/motion_stabilization/frame_selection/camera_motion_input"

namespace video::stabilization {

bool CameraMotionInput::AddData(const std::vector<morvane::Packet>& packets) {
  if (packets.size() != 1 || !packets[0].CheckPacketType<CameraMotion>().ok()) {
    LOG(ERROR) << "Passed data is not of type CameraMotion.";
    return false;
  }
  camera_motions_.push_back(packets[0].Get<CameraMotion>());
  return true;
}

float CameraMotionInput::PairwiseCost(int prev_frame, int frame) const {
  Homography composed;
  for (int i = prev_frame + 1; i <= frame; ++i) {
    Homography homography;
    CameraMotionToHomography(camera_motions_[i], &homography);
    composed = HomographyAdapter::Compose(composed, homography);
  }
  const CameraMotion& first = camera_motions_[prev_frame];
  const auto& points = *WarpPointsLUT::GetWarpPoints(static_cast<int>(first.frame_width()),
                                                     static_cast<int>(first.frame_height()),
                                                     /*interior=*/true);
  float total_error = 0;
  for (const Vector2f& point : points) {
    total_error += (point - HomographyAdapter::TransformPoint(composed, point)).Norm();
  }
  const float mean_error = total_error / points.size();
  return mean_error * mean_error;
}

void CameraMotionInput::AddResults(const FrameSelectionSolution& solution,
                                   FrameSelectionResults* results) const {
  CHECK_ONE_RESULT_PER_SELECTED_FRAME(solution, *results);
  const std::vector<int> starts = ResultRangeStarts(solution, *results);
  // An empty selection has no first result to fill.
  if (results->empty()) return;
  *(*results)[0]->mutable_camera_motion() = camera_motions_[0];
  for (size_t k = 1; k < results->size(); ++k) {
    CHECK_RESULT_RANGE(starts[k], solution.selected_frames[k], camera_motions_.size(),
                       "camera_motions_");
    *(*results)[k]->mutable_camera_motion() =
        ComposeMotionRange(camera_motions_, starts[k], solution.selected_frames[k]);
  }
}

REGISTER_CLASS(FrameSelectionInputRegisterer, CameraMotionInput,
               [] { return std::make_unique<CameraMotionInput>(); });

}  // namespace video::stabilization
