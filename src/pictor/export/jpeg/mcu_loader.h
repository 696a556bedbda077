// Cuts an image into minimum coded units (MCUs) and converts each to blocks of Y, Cb and Cr.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pictor/export/jpeg/block.h"

namespace pictor::jpeg {

// Rows of red, green, blue and an ignored fourth byte.
struct RgbaImage {
  static constexpr int kPixelBytes = 4;

  const uint8_t* pixels;
  int width;
  int height;
  int stride;  // In bytes.
};

enum class Subsampling { k420, k444 };

class McuLoader {
 public:
  static constexpr int kMaxBlocksPerMcu = 6;

  McuLoader(const RgbaImage& image, Subsampling subsampling);

  int mcu_count() const { return mcus_per_row_ * mcu_rows_; }

  // An MCU is its luma blocks, row by row, then one block each of Cb and Cr.
  int luma_blocks_per_side() const { return side_ / kBlockSide; }
  int blocks_per_mcu() const { return luma_blocks_per_side() * luma_blocks_per_side() + 2; }
  int ComponentOfBlock(int block) const {
    const int component = block - (blocks_per_mcu() - kComponentCount);
    return component < 0 ? 0 : component;
  }

  // Fills blocks_per_mcu() blocks with the samples of an MCU; MCUs are counted row by row.
  void LoadMcuBlocks(int mcu, Block* blocks) const;

 private:
  void Convert(const uint8_t* pixels, ptrdiff_t stride, Block* blocks) const;

  const RgbaImage image_;
  const int side_;  // Of an MCU, in pixels.
  const int mcus_per_row_;
  const int mcu_rows_;
};

}  // namespace pictor::jpeg
