// Black and white-point normalisation.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Stretches each plane so that its darkest value becomes 0 and its brightest 255 (254 where the
// rounded scale falls short); a flat plane becomes 0. The input starts at the origin, and the
// result is any part of it, or the input itself. Returns a pipeline status (frame/pipeline.h).
int normalize_filter(buffer_t* input, buffer_t* result);

}  // namespace pictor::pipelines
