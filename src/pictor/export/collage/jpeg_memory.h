// JPEG compression into memory, with an XMP packet, through libjpeg-turbo.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvra_editing_collage {

// The longest side that the library writes.
inline constexpr int kMaxJpegSide = 65500;

struct JpegCompressParams {
  // The low byte is the number of bytes a pixel.
  enum Format { kGrey = 1, kRgb = 3, kRgba = 4, kAbgr = 0x104 };

  const uint8_t* srcdata = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // In bytes.
  int format = kRgba;
  int quality = 90;
  int density_unit = 1;  // Dots per inch.
  int x_density = 300;
  int y_density = 300;
  bool optimize_huffman = false;
  bool progressive = false;
  bool chroma_downsampling = true;
  std::string_view xmp_data;
};

// False, with `output` empty, when the library refuses the image. Null pointers, an unknown format
// and a stride shorter than a row are fatal.
bool CompressJpegToMemory(const JpegCompressParams& params, std::string* output);

}  // namespace kelvra_editing_collage
