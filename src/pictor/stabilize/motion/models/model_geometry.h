// Motion models in relation to a frame: projections to simpler models that are right at the frame's
// centre, the overlap of two views, and sample points.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/models/motion_models.h"

namespace video::stabilization {

// The displacement of the frame's centre.
template <typename Model>
TranslationModel ProjectToTranslation(const Model& model, float frame_width, float frame_height) {
  const Vector2f center{frame_width / 2, frame_height / 2};
  const Vector2f shift = ModelAdapter<Model>::TransformPoint(model, center) - center;
  return TranslationAdapter::FromParameters(shift.x, shift.y);
}

// Keeps the change of area and the mean rotation of the two axes.
LinearSimilarityModel ProjectToLinearSimilarity(const AffineModel& model, float frame_width,
                                                float frame_height);

// Drops the perspective terms, taken about the frame's centre.
AffineModel ProjectToAffine(const Homography& model, float frame_width, float frame_height);

// The area that the images of the frame under two models share, over their mean area. Degenerate
// frames and models give 0 and a warning.
float FrameOverlapRatio(const LinearSimilarityModel& model_1, const LinearSimilarityModel& model_2,
                        Vector2f frame_size);

// Cuts the segment from *start to *end to [0, width] x [0, height]. False when nothing is left, or,
// if `strict`, when it runs along the boundary.
bool ClipSegmentToRect(float width, float height, bool strict, Vector2f* start, Vector2f* end);

// Points at the sixths of the frame, row by row: from 0/6 to 5/6, or when `inner` from 1/6 to 4/6.
std::vector<Vector2f> FrameGridPoints(Vector2f frame_size, bool inner);

}  // namespace video::stabilization
