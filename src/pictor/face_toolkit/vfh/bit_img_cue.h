// A face template of one bit per pixel of a normalised face: 1 where the pixel is brighter than
// the mean of its square neighbourhood. It keeps the landmark graph at which the face was
// normalised, so that a relator can place its blocks on the face, and reads 32 x 32 and 16 x 16
// bit blocks at any bit position, with their bit errors against a given block.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

// Row y of the bits holds ceil(width / 32) words, bit x in bit x % 32 of word x / 32; the bits past
// the width are 0. Comparisons are the relators' (bit_img_relators.h).
class vfh_BitImgCue : public evc_Cue {
  EBS_CLASS(vfh_BitImgCue, evc_Cue);

 public:
  static constexpr int32_t kBlock32Words = 32;
  static constexpr int32_t kBlock16Words = 8;

  vfh_BitImgCue() = default;

  // Replaces the bits by those of the image: bit (x, y) is set where (2r + 1)^2 times the pixel
  // exceeds the sum of the (2r + 1) x (2r + 1) window around it, pixels outside the image counting
  // as 0. So radius 0 sets no bit, and the border compares with a darkened mean. The ref graph
  // stays. Throws for a negative radius.
  void create(const eim_ByteImage& image, int32_t radius);

  // The 32 rows from y of the 32 bits from bit column x, bit j of a word being bit x + j of its
  // row. Throws unless 0 <= y <= rows - 32 and 0 <= x <= (words per row - 1) * 32.
  void getPatch32(int32_t x, int32_t y, uint32_t* block) const;
  // The bits in which that block differs from `block` (0 to 1024).
  uint32_t err32(int32_t x, int32_t y, const uint32_t* block) const;

  // 8 words, word i holding the 16 bits from x of row y + 2i in its low half and of row y + 2i + 1
  // in its high half. Throws unless 0 <= y <= rows - 16 and 0 <= x <= words per row * 32 - 16.
  void getPatch16(int32_t x, int32_t y, uint32_t* block) const;
  uint32_t err16(int32_t x, int32_t y, const uint32_t* block) const;

  // The position of the smallest error of `block` over up to width x height positions from
  // (max(x, 0), max(y, 0)), rows outer, so that the first one wins a tie. The counts are cut so
  // that a block from (x, y) would still fit. Returns the error, or 0xFFFFFFFF, leaving the best
  // position alone, when there is no position.
  uint32_t search32(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* block,
                    int32_t& bestX, int32_t& bestY) const;
  uint32_t search16(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* block,
                    int32_t& bestX, int32_t& bestY) const;

  int32_t wordsPerRow() const { return imageE.width(); }
  int32_t rows() const { return imageE.height(); }
  const uint32_t* row(int32_t y) const { return reinterpret_cast<const uint32_t*>(imageE.row(y)); }
  bool bit(int32_t x, int32_t y) const { return (row(y)[x / 32] >> (x % 32)) & 1; }

  int32_t widthE = 0;       // bits per row that carry pixels
  eim_IntImage imageE;      // the bits, a word a pixel of the image
  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph in the cue's pixels, or empty

 private:
  // The 32 bits of row y from bit x, which must lie in the row.
  uint32_t rowBits(int32_t x, int32_t y) const;
  void check32(int32_t x, int32_t y, const char* signature) const;
};

}  // namespace pictor
