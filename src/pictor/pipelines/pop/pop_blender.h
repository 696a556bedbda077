// Applying the pop (local contrast) effect to a photo.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Adds the detail in planes 0 to 2 of `pop_and_face_mask` (pop_details.h) to a planar RGB photo at
// least 4 pixels wide. The weight runs from min(max_face_strength, strength) where plane 3
// (face_protection_mask.h) is 0, to `strength` where it is 255; both lie in 0 ... 2. The result has
// exactly the photo's size and three planes. Returns a pipeline status (frame/pipeline.h).
int pop_blender(buffer_t* input, buffer_t* pop_and_face_mask, float max_face_strength,
                float strength, buffer_t* result);

}  // namespace pictor::pipelines
