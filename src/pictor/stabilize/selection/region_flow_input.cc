#include "base/logging.h"
#include "pictor/stabilize/selection/frame_selection_input.h"

#undef LOG_SOURCE
#define LOG_SOURCE "video/content_analysis/motion_stabilization/frame_selection/region_flow_input"

namespace video::stabilization {
namespace {

constexpr double kLostFeatureWeight = 0.1;

}  // namespace

bool RegionFlowInput::AddData(const std::vector<morvane::Packet>& packets) {
  if (packets.size() != 1 || !packets[0].CheckPacketType<RegionFlowFeatureList>().ok()) {
    LOG(ERROR) << "Passed data is not of type RegionFlowFeatureList.";
    return false;
  }
  features_.push_back(packets[0].Get<RegionFlowFeatureList>());
  return true;
}

float RegionFlowInput::PairwiseCost(int prev_frame, int frame) const {
  const int num_features = features_[prev_frame].feature_size();
  std::vector<int> matched;
  IntersectFeatures(features_[prev_frame + 1], features_[frame], &matched);
  // More matches than the earlier frame has features means nothing was lost: counted as a
  // negative loss in unsigned terms, it would wrap to a cost of billions.
  const int num_lost = std::max(0, num_features - static_cast<int>(matched.size()));
  return static_cast<float>(kLostFeatureWeight * num_lost / num_features);
}

void RegionFlowInput::AddResults(const FrameSelectionSolution& solution,
                                 FrameSelectionResults* results) const {
  CHECK_ONE_RESULT_PER_SELECTED_FRAME(solution, *results);
  const std::vector<int> starts = ResultRangeStarts(solution, *results);
  // An empty selection has no first result to fill.
  if (results->empty()) return;
  *(*results)[0]->mutable_features() = features_[0];
  for (size_t k = 1; k < results->size(); ++k) {
    const int first = starts[k];
    const int last = solution.selected_frames[k];
    CHECK_RESULT_RANGE(first, last, features_.size(), "region_flow_features_");
    *(*results)[k]->mutable_features() =
        first == last ? features_[first] : IntersectFeatures(features_[first], features_[last]);
  }
}

REGISTER_CLASS(FrameSelectionInputRegisterer, RegionFlowInput,
               [] { return std::make_unique<RegionFlowInput>(); });

}  // namespace video::stabilization
