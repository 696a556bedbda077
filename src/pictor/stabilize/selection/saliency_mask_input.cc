#include "base/logging.h"
#include "pictor/stabilize/motion/support/image_ops.h"
#include "pictor/stabilize/selection/frame_selection_input.h"

#undef LOG_SOURCE
#define LOG_SOURCE "video/content_analysis/motion_stabilization/frame_selection/saliency_mask_input"

namespace video::stabilization {
namespace {

constexpr float kMaxPixel = 255;
// A mask with less salient area than this share of the frame costs a fixed penalty...
constexpr float kMinSalientShare = 0.005f;
// ...of this share of the frame's full area, in pixels times 255.
constexpr float kEmptyMaskPenaltyShare = 0.2f;

double SalientPixels(const cvx::Mat& mask) { return cvx::sum(mask)[0] / kMaxPixel; }

}  // namespace

bool SaliencyMaskInput::AddData(const std::vector<morvane::Packet>& packets) {
  if (packets.size() != 1 || !packets[0].CheckPacketType<cv::Mat>().ok()) {
    LOG(ERROR) << "Passed data is not of type cv::Mat";
    return false;
  }
  // The accumulated mask starts as the frame's own and shares its pixels until it is replaced.
  const cvx::Mat mask = cvx::Mat::ViewOf(packets[0].Get<cv::Mat>());
  masks_.push_back(mask);
  accumulated_masks_.push_back(mask);
  return true;
}

float SaliencyMaskInput::PairwiseCost(int prev_frame, int frame) const {
  const cvx::Mat& mask = masks_[frame];
  const float area = static_cast<float>(mask.rows * mask.cols);
  if (SalientPixels(mask) < kMinSalientShare * area) {
    return kEmptyMaskPenaltyShare * area * kMaxPixel;
  }
  cvx::Mat shared;
  cvx::bitwiseAnd(accumulated_masks_[prev_frame], mask, shared);
  return static_cast<float>(SalientPixels(shared));
}

void SaliencyMaskInput::CommitTransition(int prev_frame, int frame) {
  if (prev_frame < 0) return;
  cvx::Mat accumulated;
  cvx::bitwiseOr(accumulated_masks_[prev_frame], masks_[frame], accumulated);
  accumulated_masks_[frame] = accumulated;
}

REGISTER_CLASS(FrameSelectionInputRegisterer, SaliencyMaskInput,
               [] { return std::make_unique<SaliencyMaskInput>(); });

}  // namespace video::stabilization
