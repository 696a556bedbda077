// Bit images: every pixel of a grey image becomes one bit that says whether the mean of a small
// box around it is strictly above the mean of a larger box around it (pixels outside the image
// count as 0). Bit images are kept as columns of 32-bit words, word (k, c) holding rows
// 32k ... 32k + 31 of column c with row 32k + j at bit j, and a window is read as one word per
// column whose bit k is window row k.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ert/arr.h"

namespace pictor {

class eim_ByteImage;

// The two box radii: the outer box has side 2 * outer + 1, the inner one 2 * inner + 1.
class vbf_BitParam : public ebs_Object {
  EBS_CLASS(vbf_BitParam, ebs_Object);

 public:
  vbf_BitParam() = default;
  vbf_BitParam(int32_t outerRadius, int32_t innerRadius)
      : outerRadiusE(outerRadius), innerRadiusE(innerRadius) {}

  bool equals(const ebs_Object& other) const override;

  int32_t outerRadiusE = 1;
  int32_t innerRadiusE = 0;
};

// x >> s and x << s, 0 for shifts of 32 or more.
inline uint32_t vbf_shiftDown(uint32_t x, uint32_t s) { return s < 32 ? x >> s : 0; }
inline uint32_t vbf_shiftUp(uint32_t x, uint32_t s) { return s < 32 ? x << s : 0; }

// The words of a width x height bit image, cleared: ceil(height / 32) rows of `width` words.
struct vbf_BitImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t wordRows = 0;
  std::vector<uint32_t> words;

  void size(int32_t width, int32_t height);
  uint32_t word(int32_t k, int32_t column) const {
    return words[static_cast<size_t>(k) * width + column];
  }

  // Column word of the window rows y ... y + 31; rows below the image read 0.
  uint32_t windowWord(int32_t y, int32_t column) const;
  // `word`, the window word of column `column` one stride `step` higher, moved down to row y.
  // Exact for a step of 1; for larger steps window rows 32 - step ... 31 - (y & 31) stay 0
  // when y & 31 is below the step.
  uint32_t movedWindowWord(uint32_t word, int32_t y, int32_t step, int32_t column) const;
};

// Sets the bits of a width x height grey image (rows `stride` bytes apart) into `bits` at column
// `left` + x, row `top` + y, for the radii of `param` (outer above inner, inner not negative; the
// caller checks). `ring` is scratch space for the rolling integral rows.
void vbf_setBits(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height,
                 const vbf_BitParam& param, int32_t left, int32_t top, vbf_BitImage& bits,
                 std::vector<uint32_t>& ring);

// The widest and highest scan window: positions are int16.
constexpr int32_t vbf_kMaxWindowSide = 32767;

// Whether a scan's border width keeps the work image in proportion to the picture: it may be as
// wide as the window or as the picture. A damaged model's border of millions of columns asked for
// gigabytes and overflowed the work image's width, and one of thousands beside a small picture
// scanned mostly border, for seconds.
inline bool vbf_borderFits(int32_t borderWidth, int32_t windowWidth, int32_t pictureWidth) {
  return borderWidth <= std::max(windowWidth, pictureWidth);
}

// Halves a grey image in place: each pixel is the rounded mean of a 2 x 2 block, an odd last row
// or column is dropped.
void vbf_halveImage(eim_ByteImage& image);

// The sharpening filter (-1, 2, 6, 2, -1) / 8 along the rows, then along the columns, clamped to
// 0 ... 255; the two first and last pixels of a line repeat their inner neighbour.
void vbf_preFilter(const eim_ByteImage& source, eim_ByteImage& target);

// The number of samples along a side of `size` pixels at a 16.16 step, so that every sample
// lies strictly inside the side (at least 0).
int32_t vbf_resampledSize(int32_t size, uint32_t step);

// Resamples `source` by the 16.16 step into width x height pixels of `target`, rows
// `targetStride` apart, bilinearly in unsigned fixed point with a 16-bit row buffer. A step
// below 1.0 (enlarging) repeats the last row and column instead of reading past them: the row
// buffer holds one entry beyond the source width for that repeated column.
void vbf_resample(const eim_ByteImage& source, uint32_t step, int32_t width, int32_t height,
                  uint8_t* target, int32_t targetStride, ert_TmplArr<uint16_t>& rowBuffer);

}  // namespace pictor
