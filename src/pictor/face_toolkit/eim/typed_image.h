// The pixel images: width x height pixels of one element type, row by row without padding, pixel
// (x, y) at element y * width + x. One template holds the pixels; the four classes of
// typed_images.h add what differs between their element types.
#pragma once

#include <algorithm>
#include <cstdint>

#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/ert/ptr.h"

namespace pictor {

// The scratch image that a rescale keeps between calls. A copy of the image starts without one:
// sharing it would have two images, perhaps on two threads, resample through the same pixels.
template <class Image>
class eim_WorkImagePtr : public ert_TmplPtr<Image> {
 public:
  eim_WorkImagePtr() = default;
  eim_WorkImagePtr(const eim_WorkImagePtr&) : ert_TmplPtr<Image>() {}
  eim_WorkImagePtr& operator=(const eim_WorkImagePtr&) { return *this; }
  using ert_TmplPtr<Image>::operator=;
};

template <class Pixel>
class eim_TmplImage : public eim_Image {
 public:
  using PixelType = Pixel;

  int32_t width() const final { return widthE; }
  int32_t height() const final { return heightE; }
  bool ownData() const final { return pixelsE.owned(); }
  bool exactSize() const final { return pixelsE.exactFit(); }
  void exactSize(bool exact) final { pixelsE.exactFit(exact); }
  int32_t allocatedSize() const final { return pixelsE.capacity(); }
  int32_t size() const final { return pixelsE.size(); }

  // Keeps the buffer when it is large enough, unless the exact-size flag is set. Throws
  // ert_Error for a negative or too large size, or when the allocation fails, leaving the image as
  // it was: with the new sides kept over the old or no buffer, pixel access would run past it.
  void size(int32_t width, int32_t height) final {
    pixelsE.sizeForOverwrite(ert_sizeProduct(width, height));
    widthE = width;
    heightE = height;
  }

  // Frees the pixels; the exact-size flag stays.
  void clear() override {
    pixelsE.release();
    widthE = heightE = 0;
  }

  Pixel* data() { return pixelsE.data(); }
  const Pixel* data() const { return pixelsE.data(); }
  Pixel* row(int32_t y) { return data() + int64_t{y} * widthE; }
  const Pixel* row(int32_t y) const { return data() + int64_t{y} * widthE; }
  Pixel& at(int32_t x, int32_t y) { return row(y)[x]; }
  const Pixel& at(int32_t x, int32_t y) const { return row(y)[x]; }

  void fill(const Pixel& value) { std::fill(pixelsE.begin(), pixelsE.end(), value); }

 protected:
  eim_TmplImage() = default;

  void mirrorPixelsX() {
    for (int32_t y = 0; y < heightE; ++y) std::reverse(row(y), row(y) + widthE);
  }

  void mirrorPixelsY() {
    for (int32_t y = 0; y < heightE / 2; ++y) {
      std::swap_ranges(row(y), row(y) + widthE, row(heightE - 1 - y));
    }
  }

  ert_TmplArr<Pixel> pixelsE;
  int32_t widthE = 0;
  int32_t heightE = 0;
};

}  // namespace pictor
