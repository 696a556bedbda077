// Choosing a palette by splitting the occupied part of the colour cube into boxes.
#pragma once

#include "pictor/export/gif/color_cube.h"

namespace kelvra_editing_util_encoding_gif {

// At most `color_count` colours for a table of pixel counts; black alone when it is empty.
Palette ChoosePalette(const CellTable& histogram, int color_count);

}  // namespace kelvra_editing_util_encoding_gif
