// An image that owns its pixels, and describes them with the pipelines' `buffer_t`.
#pragma once

#include <cstdlib>
#include <memory>

#include "pictor/pipelines/frame/buffer.h"

namespace pictor {

class PixelBytes {
 public:
  // An image of one channel is planar whatever its layout says.
  enum Layout {
    kChunky = 0,     // The channels of a pixel are adjacent.
    kPlanar = 1,     // One whole plane per channel.
    kRowPlanar = 2,  // Each row holds one run per channel.
  };

  // The row alignment of working images, in elements. Blocks are aligned to as many bytes.
  static constexpr int kAlignment = 32;

  // Starts as 1 x 1 x 1 bytes.
  explicit PixelBytes(Layout layout = kPlanar);
  PixelBytes(const PixelBytes&) = delete;
  PixelBytes& operator=(const PixelBytes&) = delete;

  // Makes the image this size, with each row padded to a multiple of `row_alignment` elements and
  // the pixels not initialised. If it has this size and element size already, nothing changes,
  // whatever its alignment.
  //
  // False, with nothing changed, unless the counts are positive, `elem_size` is 1, 2, 4 or 8 and
  // the strides fit 32 bits. False, with the image left empty, when there is no memory.
  bool InitFromDimensions(int width, int height, int channels, int elem_size = 1,
                          int row_alignment = kAlignment);

  // Becomes a copy of the buffer, in this image's layout. False when the buffer has no pixels.
  bool InitFromBuffer(const buffer_t& source);

  // Takes the size of `other`, and its pixels when `copy` is set. False when `other` is this image.
  bool InitFromPixelBytes(const PixelBytes& other, bool copy);

  // Valid until the image next changes its size.
  const buffer_t& buffer() const { return buffer_; }
  buffer_t* mutable_buffer() { return &buffer_; }

  Layout layout() const { return layout_; }
  int width() const { return buffer_.extent[0]; }
  int height() const { return buffer_.extent[1]; }
  int channels() const { return buffer_.extent[2]; }

 private:
  struct FreeBlock {
    void operator()(void* block) const { std::free(block); }
  };

  std::unique_ptr<void, FreeBlock> block_;
  buffer_t buffer_ = {};
  const Layout layout_;
};

// Makes `out`, which must be kChunky, an RGBA copy of `src` without row padding. Grey is spread
// over the three colours and a missing alpha becomes 255. Logs and returns false unless `src` has
// 1, 3 or 4 channels.
bool PackedChunkyRGBAPixelBytesFromPixelBytes(const buffer_t& src, PixelBytes* out);

}  // namespace pictor
