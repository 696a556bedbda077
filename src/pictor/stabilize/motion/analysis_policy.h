// The presets that MotionAnalysisOptions::analysis_policy names.
#pragma once

#include "pictor/stabilize/schemas/motion_analysis.pb.h"

namespace video::stabilization {

// The options with their policy's preset in every field that they do not set themselves.
MotionAnalysisOptions ApplyAnalysisPolicy(const MotionAnalysisOptions& options);

}  // namespace video::stabilization
