#include "pictor/export/jpeg/mcu_loader.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/bytes.h"

namespace pictor::jpeg {
namespace {

constexpr int kPixelBytes = RgbaImage::kPixelBytes;
constexpr int kLargeSide = 2 * kBlockSide;

struct Rgb {
  int red, green, blue;
};

// One load and three shifts vectorise better than three loads of a byte.
Rgb PixelAt(const uint8_t* row, int x) {
  const auto pixel = base::LoadLittleEndian<uint32_t>(row + x * kPixelBytes);
  return {static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 8),
          static_cast<uint8_t>(pixel >> 16)};
}

// The weights are fractions of 2^16. Luma is rounded and shifted down by 128.
void ConvertLuma(const uint8_t* __restrict pixels, ptrdiff_t stride, int16_t* __restrict luma) {
  for (int y = 0; y < kBlockSide; ++y, pixels += stride, luma += kBlockSide) {
    for (int x = 0; x < kBlockSide; ++x) {
      const auto [red, green, blue] = PixelAt(pixels, x);
      luma[x] = (19595 * red + 38469 * green + 7471 * blue - 8355840) >> 16;
    }
  }
}

void ConvertFullChroma(const uint8_t* pixels, ptrdiff_t stride, Block& cb, Block& cr) {
  for (int y = 0; y < kBlockSide; ++y, pixels += stride) {
    for (int x = 0; x < kBlockSide; ++x) {
      const auto [red, green, blue] = PixelAt(pixels, x);
      cb[y * kBlockSide + x] = (32768 * blue - 21709 * green - 11059 * red + 32767) >> 16;
      cr[y * kBlockSide + x] = (32768 * red - 27439 * green - 5329 * blue + 32767) >> 16;
    }
  }
}

// Each sample stands for 2 x 2 pixels.
void ConvertHalvedChroma(const uint8_t* __restrict pixels, ptrdiff_t stride, int16_t* __restrict cb,
                         int16_t* __restrict cr) {
  for (int y = 0; y < kBlockSide; ++y, pixels += 2 * stride) {
    for (int x = 0; x < kBlockSide; ++x) {
      const Rgb a = PixelAt(pixels, 2 * x), b = PixelAt(pixels, 2 * x + 1);
      const Rgb c = PixelAt(pixels + stride, 2 * x), d = PixelAt(pixels + stride, 2 * x + 1);
      const int16_t red = a.red + b.red + c.red + d.red;
      const int16_t green = a.green + b.green + c.green + d.green;
      const int16_t blue = a.blue + b.blue + c.blue + d.blue;
      cb[y * kBlockSide + x] = (32768 * blue - 21709 * green - 11058 * red + 131072) >> 18;
      cr[y * kBlockSide + x] = (32768 * red - 27439 * green - 5328 * blue + 131072) >> 18;
    }
  }
}

void FillWithMeanOf(const Block& source, Block& target) {
  target.fill((std::accumulate(source.begin(), source.end(), 0) + kBlockSize / 2) >> 6);
}

// Luma blocks that lie wholly outside the image cost least as the mean of the block coded before.
void FlattenHiddenLuma(int columns, int rows, Block* luma) {
  if (columns <= kBlockSide) FillWithMeanOf(luma[0], luma[1]);
  if (rows <= kBlockSide) FillWithMeanOf(luma[1], luma[2]);
  if (columns <= kBlockSide || rows <= kBlockSide) FillWithMeanOf(luma[2], luma[3]);
}

}  // namespace

McuLoader::McuLoader(const RgbaImage& image, Subsampling subsampling)
    : image_(image),
      side_(subsampling == Subsampling::k420 ? kLargeSide : kBlockSide),
      mcus_per_row_((image.width + side_ - 1) / side_),
      mcu_rows_((image.height + side_ - 1) / side_) {}

void McuLoader::LoadMcuBlocks(int mcu, Block* blocks) const {
  const int left = mcu % mcus_per_row_ * side_;
  const int top = mcu / mcus_per_row_ * side_;
  const ptrdiff_t stride = image_.stride;
  const uint8_t* pixels = image_.pixels + top * stride + left * kPixelBytes;
  const int columns = image_.width - left;
  const int rows = image_.height - top;
  if (columns >= side_ && rows >= side_) return Convert(pixels, stride, blocks);

  // An MCU that overhangs the image repeats its last column and row.
  uint8_t padded[kLargeSide][kLargeSide][kPixelBytes];
  for (int y = 0; y < side_; ++y) {
    const uint8_t* row = pixels + std::min(y, rows - 1) * stride;
    for (int x = 0; x < side_; ++x) {
      std::memcpy(padded[y][x], row + std::min(x, columns - 1) * kPixelBytes, kPixelBytes);
    }
  }
  Convert(&padded[0][0][0], sizeof padded[0], blocks);
  if (side_ == kLargeSide) FlattenHiddenLuma(columns, rows, blocks);
}

void McuLoader::Convert(const uint8_t* pixels, ptrdiff_t stride, Block* blocks) const {
  for (int y = 0; y < side_; y += kBlockSide) {
    for (int x = 0; x < side_; x += kBlockSide) {
      ConvertLuma(pixels + y * stride + x * kPixelBytes, stride, blocks++->data());
    }
  }
  if (side_ == kLargeSide) {
    ConvertHalvedChroma(pixels, stride, blocks[0].data(), blocks[1].data());
  } else {
    ConvertFullChroma(pixels, stride, blocks[0], blocks[1]);
  }
}

}  // namespace pictor::jpeg
