// The automatic vignette: mild, and centred on the main faces.
#pragma once

#include "pictor/editor/geometry/plane.h"
#include "pictor/faces/face_util.h"
#include "pictor/pipelines/frame/buffer.h"

namespace kelvra_editing_mobile {

// Writes the centre (in fractions of the image) and the strength (negative darkens the corners)
// of the vignette, which starts as none: the middle and 0. Proposes none for a photo that is
// clearly vignetted already, or clearly the opposite. When a pipeline fails it logs, proposes none
// and returns false.
bool EstimateVignetteParams(const buffer_t& image, const pictor::FaceList& faces, float* center_x,
                            float* center_y, float* strength);

// By how much, from -1 to 1, a planar RGB image is brighter around `center` (x and y in fractions;
// the middle when null) than in its corners. With a null `score` the image is only prepared, as
// for one. Logs and returns false on failure.
bool ComputeVignetteScore(const buffer_t& image, const float* center, float* score);

}  // namespace kelvra_editing_mobile
