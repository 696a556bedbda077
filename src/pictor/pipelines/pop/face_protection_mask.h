// The mask that holds the pop effect back on faces.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Fills `mask`, exactly width x height and at least 4 wide, with 0 on the faces, rising to 255 at a
// tenth of the image's size from the nearest one. Each of the first num_faces rows of
// `face_bounding_boxes` holds four floats: left, top, right and bottom, in fractions of the image.
// Returns a pipeline status (frame/pipeline.h).
int pop_face_protection_mask(int width, int height, buffer_t* face_bounding_boxes, int num_faces,
                             buffer_t* mask);

}  // namespace pictor::pipelines
