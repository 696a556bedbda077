// Bursts cut from real photographs by a hand-held camera that follows a known path.
#pragma once

#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace video::stabilization {

// Where the camera points at frame `i` of `count`, before the hand's jitter, in pixels.
using CameraPath = std::function<cv::Point2f(int i, int count)>;

// A steady pan of `step` pixels a frame in the direction `degrees` (0 is to the right, 90 down).
CameraPath Pan(float step, float degrees);
// Round a circle, frame `count` being the first again.
CameraPath Circle(float radius);
// Out along a line as far as `reach` and smoothly back, frame `count` being the first again.
CameraPath ThereAndBack(float reach, float degrees);

// Frames of `size` (RGBA) that follow `path` over the photo of that file name (see RealPhoto),
// with a jitter of 2.5 pixels either way drawn from `seed`. A photo too small for the path is
// enlarged.
std::vector<cv::Mat> RealBurst(const std::string& photo_name, cv::Size size, int count,
                               const CameraPath& path, int seed);

}  // namespace video::stabilization
