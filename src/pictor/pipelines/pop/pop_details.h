// The detail image of the pop (local contrast) effect, which pop_blender later adds to the photo.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Fills each plane of `result` with 128 plus `strength` times the detail of that plane of a planar
// RGB photo: what a local-Laplacian smoothing takes from the luminance, plus a colour term. With
// use_structure_mask, flat areas get none. The photo is at least 16 x 16, and the result any part
// of it of at least 8 x 16. remapping_offset_from_top, 4 to 9, is explained in extern_stages.h.
// Returns a pipeline status (frame/pipeline.h).
int pop_details(buffer_t* input, bool use_structure_mask, int remapping_offset_from_top,
                float strength, buffer_t* result);

}  // namespace pictor::pipelines
