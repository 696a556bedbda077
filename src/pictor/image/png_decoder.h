// Decoding PNG assets that are held in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kelvra_editing_mobile {

class PngDecoder {
 public:
  static constexpr int kMaxDimension = 8192;

  // Decodes at once, to 8 bits a sample. With `premultiply` the colours are scaled by their alpha.
  PngDecoder(std::string_view source, bool premultiply);
  virtual ~PngDecoder();
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  // Whether the data is damaged or too_large(). There are no pixels then.
  bool error() const { return error_; }

  // Whether the header gives a side above kMaxDimension.
  bool too_large() const;

  int width() const;
  int height() const;
  int channels() const;

  // As 0xAARRGGBB.
  uint32_t pixel(int x, int y) const;

  // One of the channels() bytes of a pixel, never premultiplied.
  uint8_t sample(int x, int y, int channel) const;

 private:
  struct Impl;

  std::unique_ptr<Impl> pimpl_;
  bool error_ = false;
};

// Decodes to rows of red, green, blue and alpha bytes. Data that is damaged or too large gives an
// empty image of 0 x 0 and a log line.
void DecodePng(std::string_view source, int* width, int* height, std::vector<uint8_t>* rgba);

}  // namespace kelvra_editing_mobile
