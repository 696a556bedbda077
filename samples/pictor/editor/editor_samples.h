// Generated stand-ins for the photo editor's assets, and a photo to edit.
#pragma once

#include <cstdint>
#include <vector>

namespace samples {

// Rows of red, green, blue and alpha bytes.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

inline constexpr int kLookCount = 15;

// The two colour tables of a look, mild and strong, side by side. Look 0 changes nothing, and the
// last two are black and white.
RgbaImage LookTable(int look);

// The easter egg: a row of eight frames, each twice as high as wide, of a rocket whose flame grows.
RgbaImage EasterEggSprite();

// A white-balance model that takes a photo's most common chroma for that of its light.
std::vector<float> ImpulseAwbModel();

// A dull, underexposed landscape with a house, tilted by a few degrees.
RgbaImage LandscapePhoto(int width, int height);

}  // namespace samples
