// Recolouring planar RGB images through colour tables of 17 x 17 x 17 cells.
//
// A table is an interleaved RGB image: the cell for the input levels 16 * (r, g, b) lies at column
// r, row g + 17 * b. Interpolation is trilinear and truncates, and cell 16 stands for level 256, so
// an identity table turns 255 into 254. Both functions return a pipeline status (frame/pipeline.h).
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

inline constexpr int kColorTableSide = 17;
inline constexpr int kColorTableRows = kColorTableSide * kColorTableSide;

// Applies one table. Both images have exactly three planes and start at the origin; the result is
// at least 8 pixels wide.
int apply_3d_lookup_planar(buffer_t* input_image, buffer_t* lut, buffer_t* result);

// Applies a look, whose two tables lie side by side in `lut`. A strength of 0 changes nothing (or
// only drops the colour, when is_grayscale), 0.5 gives the left table and 1 the right one. The
// result may have any width, since it follows the crop.
int apply_two_3d_lookup_planar(buffer_t* input_image, buffer_t* lut, float strength,
                               bool is_grayscale, buffer_t* result);

}  // namespace pictor::pipelines
