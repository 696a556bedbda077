// The presets that MotionAnalysisOptions::analysis_policy names.
#pragma once

#include "pictor/stabilize/schemas/motion_analysis.pb.h"

namespace video::stabilization {

// The options with their policy's preset written over them: a value that the preset sets replaces
// the caller's, and every other field keeps it. Without a policy, the options as they are.
MotionAnalysisOptions ApplyAnalysisPolicy(const MotionAnalysisOptions& options);

}  // namespace video::stabilization
