// The stages of the motion filter that flag frames. A matched frame that lacks the figure which a
// stage needs logs an error and counts with 0.
#pragma once

#include <vector>

#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "pictor/stabilize/schemas/motion_filter.pb.h"

namespace video::stabilization {

// Flags a moving frame as blurry when a nearby frame of much the same view is far sharper, and that
// frame as sharp. Every motion must hold a linear similarity.
void DetectBlurryFrames(const MotionFilterOptions::BlurOptions& options, int frame_width,
                        int frame_height, std::vector<CameraMotion>* motions);

// Flags the frames from each rise in the share of rejected tracks to its next fall.
void DetectFades(const MotionFilterOptions::FadeOptions& options,
                 std::vector<CameraMotion>* motions);

// Flags the frames around which overlays persistently take up much of the picture.
void DetectOverlays(const MotionFilterOptions::OverlayOptions& options,
                    std::vector<CameraMotion>* motions);

}  // namespace video::stabilization
