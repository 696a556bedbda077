// The vignette: darker and paler away from a centre.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Renders a planar RGB image into the three planes of `f1`, of any width, since it follows the
// crop; both start at the origin. The centre is in fractions of the input's size, 0 to 1. Pixels
// within diameter / 4 of the input's diagonal from it keep their brightness; `diameter` runs from
// 0.2 to 2. Returns a pipeline status (frame/pipeline.h).
int vignette_v2_filter(buffer_t* input, float center_x, float center_y, float diameter,
                       buffer_t* f1);

}  // namespace pictor::pipelines
