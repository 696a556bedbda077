// Reduces an image to a palette and one index a pixel.
#pragma once

#include "pictor/export/gif/color_cube.h"
#include "pictor/pipelines/frame/buffer.h"

namespace kelvra_editing_util_encoding_gif {

inline constexpr int kMaxColors = 256;

// `image` has 1, 3 or 4 channels of bytes, and `indices` is one plane of bytes of its size. Pixels
// of alpha 0 have no say in the palette, which gets 2 to `max_colors` entries. With `transparent`,
// its last entry is black and stands for the pixels whose alpha is below 128.
//
// Logs and returns false for another kind of image, and unless 2 to 256 colours are to be chosen.
bool QuantizeImage(const buffer_t& image, int max_colors, bool dither, bool transparent,
                   Palette* palette, buffer_t* indices);

}  // namespace kelvra_editing_util_encoding_gif
