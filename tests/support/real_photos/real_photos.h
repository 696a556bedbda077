// Real photographs from the packages that packages.txt installs, and the trained cascade's own
// detector as the face tests' yardstick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Photos of people whose faces look at the camera.
std::vector<std::string> PhotosWithPeople();

// Photos of things, animals and places, without people.
std::vector<std::string> PhotosWithoutPeople();

// The photo as rows of red, green and blue bytes; empty when it cannot be read.
struct RgbPhoto {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};
RgbPhoto ReadRgbPhoto(const std::string& path);

struct Box {
  float x1, y1, x2, y2;
};

// Intersection over union; 0 for boxes that do not overlap.
float IntersectionOverUnion(const Box& a, const Box& b);

// Runs the trained tool's detector with the cascade file on the grey form of `photo` (the tool's
// own conversion): windows from `min_size` pixels up, scale factor `scale_step`, and the given
// number of neighbours for a face (0 gives every accepted window).
std::vector<Box> CascadeFaces(const std::string& cascade, const RgbPhoto& photo, int min_size,
                              double scale_step, int min_neighbours);

}  // namespace test_support
