// The angle by which a photo is tilted, from the directions of its edges.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Sets every float of `f28` to the straightening angle in degrees, within +-22.5, of a planar image
// at the origin of any size. Edges whose gradient is t degrees off an axis (y pointing
// down) give -t, and edges at or just past +-22.5 degrees give the end of the range. An image
// without a dominant direction, or whose edges run well past an end of that range and are cut off
// there, gives 0. Returns a pipeline status (frame/pipeline.h).
int auto_rotate_no_resampling(buffer_t* input_image, buffer_t* f28);

}  // namespace pictor::pipelines
