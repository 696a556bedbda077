// Frames and feature lists whose true motion is known.
#pragma once

#include <functional>
#include <opencv2/core.hpp>

#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/motion/models/motion_models.h"

namespace video::stabilization {

// An RGB picture with corners at all scales. Its levels stay within 30 .. 200, so that it can be
// brightened by a quarter without clipping.
cv::Mat MakeCanvas(cv::Size size, int seed = 1);

// What a camera sees whose pixel p shows the canvas at view(p).
cv::Mat CutFrame(const cv::Mat& canvas, const Homography& view, cv::Size size);

Homography Shift(float dx, float dy);

// The view of a hand-held camera at a frame number: it wanders, rolls, zooms and tilts a little,
// and stays within 100 pixels of the canvas's top-left corner plus the frame.
Homography ShakyView(int frame);

// The motion that takes a pixel of one view to the same spot of the canvas in another.
Homography MotionBetween(const Homography& view, const Homography& matched_view);

// The farthest that two models send a corner or the centre of a frame apart, in pixels.
float Disagreement(const Homography& a, const Homography& b, cv::Size size);

using PointMap = std::function<Vector2f(Vector2f)>;

// Features on a grid, matched by `motion` to the previous frame, each with a track of its own and
// the descriptor of a textured patch. `noise` is the deviation of their flow.
RegionFlowFeatureList GridFeatures(cv::Size size, int step, const PointMap& motion, float noise = 0,
                                   int seed = 1);

template <typename Model>
PointMap AsPointMap(const Model& model) {
  return [model](Vector2f point) { return ModelAdapter<Model>::TransformPoint(model, point); };
}

}  // namespace video::stabilization
