// Where a photo has fine structure, which is where the pop effect is worth applying.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Fills `f225`, any region of the photo at least 4 columns wide, with a mask that is high on edges
// and texture and 0 on flat areas. `input` is planar RGB. The analysis runs on a working grid of
// mask_width x mask_height pixels (2 x 2 at least), where `face_mask`, stretched from whatever size
// it has, is subtracted from the response. Returns a pipeline status (frame/pipeline.h).
int structure_mask(buffer_t* face_mask, buffer_t* input, int mask_height, int mask_width,
                   buffer_t* f225);

}  // namespace pictor::pipelines
