// A box blur whose cost does not depend on its size.
#pragma once

#include <cstdint>

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Blurs plane 0 of an image at the origin, along rows and then along columns, truncating each mean
// and repeating the edges. The diameter is held between 2 and one less than half the shorter side
// (253 at most). `vert` has one plane of at least 16 x 4 pixels and may be the input itself; where
// it lies outside the input it becomes 0. Returns a pipeline status (frame/pipeline.h).
int box_filter_grayscale(buffer_t* input, int diameter, buffer_t* vert);

// The filter's division table, 2 x 256 entries: for a divisor n from 2 to 255, entry n is a
// multiplier m and entry 256 + n a shift, with which (t + ((v - t) >> 1)) >> shift, where
// t = (v * m) >> 16, is exactly v / n for every 16-bit v. The filter takes it from here rather than
// as an argument: nothing else can pass it one.
const uint16_t* BoxFilterDivisionTable();

}  // namespace pictor::pipelines
