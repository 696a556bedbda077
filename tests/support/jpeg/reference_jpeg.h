// An independent JPEG encoder and decoder (libjpeg-turbo), and an image to try them on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Four bytes a pixel, without padding.
struct RgbaPicture {
  const uint8_t* at(int x, int y) const { return &bytes[4 * (y * width + x)]; }

  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
};

// Gradients, edges, ripples and a little noise.
RgbaPicture PhotoLikePicture(int width, int height);

// Over red, green and blue, in decibels.
double Psnr(const RgbaPicture& a, const RgbaPicture& b);

struct DecodedJpeg {
  RgbaPicture picture;
  int warnings;
  int luma_sampling;
  int dots_per_inch;
  std::vector<int> steps[2];  // Row by row.
  std::string app1;
};

// A file that cannot be decoded ends the process.
DecodedJpeg DecodeJpeg(const std::string& file);

std::string EncodeReferenceJpeg(const RgbaPicture& picture, int quality, bool subsample,
                                bool optimize);

}  // namespace test_support
