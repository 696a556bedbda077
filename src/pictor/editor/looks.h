// The looks: colour grades that the user picks from a row of thumbnails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictor/image/pixel_bytes.h"

namespace kelvra_editing_mobile {

// The looks from this one on are black and white, whatever their intensity.
inline constexpr int kFirstGrayscaleLook = 13;

// What the application shows of a look.
struct LookLabel {
  std::string name;
  int32_t color = 0;  // 0xRRGGBB.
  int32_t first_id = 0;
  int32_t second_id = 0;
};

struct LookDefinition {
  // Interleaved RGB: the colour tables for half and for full intensity, side by side.
  std::unique_ptr<pictor::PixelBytes> table;
  int number = 0;
  LookLabel label;
};

// Indexed by PipelineParams::look.
using LookDefinitions = std::vector<LookDefinition>;

struct LookThumbnail {
  std::unique_ptr<pictor::PixelBytes> image;  // Interleaved RGBA.
  LookLabel label;
};

// Whether `look` is 0, no look, or one of `looks` (which may be null before they are loaded).
bool HoldsLook(const LookDefinitions* looks, int look);

// Grades a planar RGB image of any width by one of the looks.
bool RenderLook(buffer_t input, const LookDefinitions& looks, int index, float intensity,
                buffer_t* output);

// The centre square of a planar RGB image, `size` pixels a side, under each look at full intensity.
// Logs and returns false on failure.
bool RenderLookThumbnails(const buffer_t& input, const LookDefinitions& looks, int size,
                          std::vector<LookThumbnail>* out);

}  // namespace kelvra_editing_mobile
