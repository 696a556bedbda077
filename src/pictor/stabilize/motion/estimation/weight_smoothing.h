// Smooths the features' weights after estimation, so that features that are near each other in
// space and time and alike in colour are judged alike.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/estimation/flow_frame.h"
#include "pictor/stabilize/schemas/camera_motion.pb.h"

namespace video::stabilization {

// The whole clip is one window. Features with weight 0 neither change nor count.
void SmoothIrlsWeights(const EstimationContext& context, const std::vector<CameraMotion>& motions,
                       std::vector<FlowFrame>* frames);

}  // namespace video::stabilization
