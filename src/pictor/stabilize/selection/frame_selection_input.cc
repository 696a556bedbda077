#include "pictor/stabilize/selection/frame_selection_input.h"

#include "base/logging.h"
#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/motion/models/camera_motion.h"

namespace video::stabilization {

RegionFlowFeatureList IntersectFeatures(const RegionFlowFeatureList& to,
                                        const RegionFlowFeatureList& from,
                                        std::vector<int>* matched) {
  RegionFlowFeatureList result;
  IntersectRegionFlowFeatureLists(to, FeatureMatchLocation, &from, &result, matched);
  return result;
}

CameraMotion ComposeMotionRange(const std::deque<CameraMotion>& motions, int first, int last) {
  CameraMotion motion = motions[first];
  for (int i = first + 1; i <= last; ++i) motion = ComposeCameraMotions(motion, motions[i]);
  return motion;
}

std::vector<int> ResultRangeStarts(const FrameSelectionSolution& solution,
                                   const FrameSelectionResults& results) {
  std::vector<int> starts(results.size(), 0);
  for (size_t k = 1; k < results.size(); ++k) starts[k] = solution.selected_frames[k - 1] + 1;
  return starts;
}

}  // namespace video::stabilization
