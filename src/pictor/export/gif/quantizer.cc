#include "pictor/export/gif/quantizer.h"

#include <algorithm>
#include <cstdlib>

#include "base/logging.h"
#include "pictor/export/gif/inverse_color_map.h"
#include "pictor/export/gif/median_cut.h"
#include "pictor/image/buffer_util.h"
#include "pictor/image/pixel_bytes.h"

#undef LOG_SOURCE
#define LOG_SOURCE "editing/util/encoding/gif/quantizer"

namespace kelvra_editing_util_encoding_gif {
namespace {

using pictor::ElementAt;

constexpr int kAlpha = 3;
constexpr int kMinColors = 2;
constexpr int kLowestOpaqueAlpha = 128;

bool Fail(const char* reason) {
  LOG(ERROR) << reason;
  return false;
}

// `rgba` must be interleaved.
bool ConvertToRgba(const buffer_t& image, pictor::PixelBytes* rgba) {
  if (!rgba->InitFromDimensions(image.extent[0], image.extent[1], 4)) {
    return Fail("InitFromDimensions failed");
  }
  if (!pictor::FillBufferWithValue(rgba->mutable_buffer(), 255, kAlpha)) {
    return Fail("FillBufferWithValue failed");
  }
  buffer_t source = image;
  source.min[0] = source.min[1] = 0;
  if (source.extent[2] == 1) {
    // Grey reads as three equal channels.
    source.extent[2] = 3;
    source.stride[2] = 0;
  }
  return pictor::CopyBufferContents(source, rgba->mutable_buffer()) ||
         Fail("CopyBufferContents failed");
}

// Calls visit(pixel, index) for each pixel and its entry of the index image.
template <typename Visit>
void ForEachPixel(const buffer_t& rgba, const buffer_t& indices, Visit visit) {
  const int width = rgba.extent[0];
  const ptrdiff_t pixel_bytes = rgba.stride[0];
  for (int y = 0; y < rgba.extent[1]; ++y) {
    const uint8_t* pixels = ElementAt(rgba, 0, y);
    uint8_t* index_row = ElementAt(indices, 0, y);
    for (int x = 0; x < width; ++x) visit(pixels + x * pixel_bytes, index_row[x]);
  }
}

// Small errors pass whole, and large ones are capped so that they do not smear across edges: below
// 16 whole, from 16 to 47 as 16 + (|e| - 16) / 2, from 48 on as 32. The minimum of the three bands
// gives the same values as that table.
int LimitError(int error) {
  const int size = std::abs(error);
  const int limited = std::min({size, 8 + size / 2, 32});
  return error < 0 ? -limited : limited;
}

// Floyd-Steinberg error diffusion, along rows of alternating direction. The row's entries hold both
// the shares from the row above and the error carried along the row, and the next row's shares
// gather apart from them: the sums read for each pixel are those of one array and a carried error.
void MapWithDithering(const buffer_t& rgba, const Palette& palette, const buffer_t& indices) {
  using Errors = std::vector<std::array<int16_t, 3>>;  // In sixteenths, for columns -1 to width.
  const int width = rgba.extent[0];
  InverseColorMap map(palette);
  Errors this_row(width + 2);
  for (int y = 0; y < rgba.extent[1]; ++y) {
    Errors next_row(width + 2);
    const int ahead = y % 2 == 0 ? 1 : -1;
    for (int x = ahead > 0 ? 0 : width - 1; x >= 0 && x < width; x += ahead) {
      const uint8_t* pixel = ElementAt(rgba, x, y);
      // A pixel that shows nothing spreads no error. It takes its own cell's colour, a real entry
      // of the palette, so that its index fits a byte even with 256 colours; with transparency
      // asked, the transparent index replaces it below.
      if (pixel[kAlpha] == 0) {
        *ElementAt(indices, x, y) = map.NearestIndex(CellOf(pixel));
        continue;
      }
      const int column = x + 1;
      int wanted[3];
      for (const Axis axis : kAxes) {
        const int error = LimitError((this_row[column][axis] + 8) >> 4);
        wanted[axis] = std::clamp(pixel[axis] + error, 0, 255);
      }
      const int index = map.NearestIndex(CellOf(wanted));
      *ElementAt(indices, x, y) = index;
      for (const Axis axis : kAxes) {
        const int error = wanted[axis] - palette[index][axis];
        this_row[column + ahead][axis] += 7 * error;
        next_row[column - ahead][axis] += 3 * error;
        next_row[column][axis] += 5 * error;
        next_row[column + ahead][axis] += error;
      }
    }
    this_row = std::move(next_row);
  }
}

void MapToNearest(const buffer_t& rgba, const Palette& palette, const buffer_t& indices) {
  InverseColorMap map(palette);
  ForEachPixel(rgba, indices, [&](const uint8_t* pixel, uint8_t& index) {
    index = map.NearestIndex(CellOf(pixel));
  });
}

}  // namespace

bool QuantizeImage(const buffer_t& image, int max_colors, bool dither, bool transparent,
                   Palette* palette, buffer_t* indices) {
  if (image.elem_size != 1) return Fail("Quantization only works for uint8_t images.");
  const int channels = image.extent[2];
  if (channels != 1 && channels != 3 && channels != 4) {
    return Fail("Quantization only works for 1, 3, or 4 channel images.");
  }
  pictor::PixelBytes converted(pictor::PixelBytes::kChunky);
  const bool is_rgba = channels == 4 && image.stride[2] == 1;
  if (!is_rgba && !ConvertToRgba(image, &converted)) return false;
  const buffer_t& rgba = is_rgba ? image : converted.buffer();

  // Beyond 256 colours the indices would not fit their byte, and with a transparent entry after
  // 256 colours its index would wrap to that of the first colour.
  if (max_colors < kMinColors + transparent || max_colors > kMaxColors) {
    return Fail("Quantize failure");
  }

  CellTable histogram;
  ForEachPixel(rgba, *indices, [&](const uint8_t* pixel, uint8_t&) {
    uint16_t& count = histogram[CellOf(pixel)];
    if (pixel[kAlpha] != 0 && count < UINT16_MAX) ++count;
  });
  *palette = ChoosePalette(histogram, max_colors - transparent);
  (dither ? MapWithDithering : MapToNearest)(rgba, *palette, *indices);

  if (transparent) {
    const uint8_t transparent_index = palette->size();
    ForEachPixel(rgba, *indices, [&](const uint8_t* pixel, uint8_t& index) {
      if (pixel[kAlpha] < kLowestOpaqueAlpha) index = transparent_index;
    });
    palette->emplace_back();
  }
  if (palette->size() < kMinColors) palette->resize(kMinColors);
  return true;
}

}  // namespace kelvra_editing_util_encoding_gif
