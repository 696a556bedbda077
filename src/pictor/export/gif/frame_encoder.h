// Animated GIFs, a frame at a time. The frames of an animation, joined in order, are one file: the
// first carries its header, and only the last its trailer. Failures are logged.
#pragma once

#include <string>
#include <vector>

#include "pictor/export/gif/color_cube.h"
#include "pictor/export/gif/extensions.h"
#include "pictor/pipelines/frame/buffer.h"

namespace kelvra_editing_util_encoding_gif {

// A frame is refused unless its index is 0 to frame_count - 1, its delay 0 or more and its
// disposal method 0 to 7. A frame count of 0 or less asks for frame 0 alone: a whole file of one
// picture, with no timing, user input or transparency.
struct FrameOptions {
  int frame_index = 0;
  int frame_count = 1;
  int delay_ms = 0;  // Stored in whole hundredths of a second, rounded down.
  int disposal = 0;
  bool user_input = false;
  int loop_count = 0;  // How often the animation plays; 0 means for ever.
};

using Extensions = std::vector<const Extension*>;

// Quantises and encodes an image of 1, 3 or 4 channels. Empty on failure, as for an image without
// pixels.
std::string EncodeImage(const buffer_t& image, const FrameOptions& options, bool transparent);

// Adds the extensions for looping and timing to the given ones, and writes the frame. Options that
// FrameOptions refuses fail, and write nothing.
bool EncodeAnimatedFrame(const Palette& palette, const buffer_t& indices, Extensions extensions,
                         const FrameOptions& options, int transparent_index, std::string* output);

// Appends a frame. `indices` must be one plane of adjacent bytes; a side above 65535 fails.
bool WriteGifFrame(const Palette& palette, const buffer_t& indices, const Extensions& extensions,
                   int frame_index, int frame_count, std::string* output);

}  // namespace kelvra_editing_util_encoding_gif
