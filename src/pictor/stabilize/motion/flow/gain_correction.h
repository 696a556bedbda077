// Brings one grey frame to the brightness of another, so that a change of exposure does not
// mislead the tracker.
#pragma once

#include "pictor/stabilize/motion/support/mat.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"
#include "pictor/stabilize/schemas/region_flow_computation.pb.h"

namespace video::stabilization {

// Overwrites the gain and bias bounds with those of the preset, if the options name one.
void ApplyGainBiasPreset(RegionFlowComputationOptions* options);

// False, leaving `calibrated_frame` alone, when no gain and bias within the bounds explains the
// difference between the frames.
bool GainCorrectFrame(const RegionFlowComputationOptions& options, const cvx::Mat& reference_frame,
                      const cvx::Mat& input_frame, float reference_mean, float input_mean,
                      cvx::Mat* calibrated_frame);

// Motionless features at the centres of patches whose diameter is a fraction of the frame's
// diagonal; the steps are fractions of its width and height.
void MakeZeroMotionGrid(int width, int height, float diameter_fraction, float step_x_fraction,
                        float step_y_fraction, RegionFlowFeatureList* list);

}  // namespace video::stabilization
