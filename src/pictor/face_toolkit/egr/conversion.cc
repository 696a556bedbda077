// Conversion between pixel types, and scaled copies of a section of one bitmap into another.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/egr/bitmap.h"
#include "pictor/face_toolkit/egr/pixel_access.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

using egr_pixels::Bytes;
using egr_pixels::Longs;
using egr_pixels::Mask;
using egr_pixels::Shorts;

// Pixel values between the types. 5- and 6-bit components widen with zero low bits.
constexpr uint32_t grayTo555(uint32_t grey) {
  return ((grey & 0xF8) << 7) | ((grey & 0xF8) << 2) | (grey >> 3);
}
constexpr uint32_t grayTo565(uint32_t grey) {
  return ((grey & 0xF8) << 8) | ((grey & 0xFC) << 3) | (grey >> 3);
}
constexpr uint32_t grayToRgb(uint32_t grey) { return grey * 0x010101; }
constexpr uint32_t rgbTo555(uint32_t v) {
  return ((v & 0xF80000) >> 9) | ((v & 0xF800) >> 6) | ((v >> 3) & 0x1F);
}
constexpr uint32_t rgbTo565(uint32_t v) {
  return ((v & 0xF80000) >> 8) | ((v & 0xFC00) >> 5) | ((v >> 3) & 0x1F);
}
constexpr uint32_t rgb555ToRgb(uint32_t v) {
  return ((v & 0x7C00) << 9) | ((v & 0x3E0) << 6) | ((v << 3) & 0xFF);
}
constexpr uint32_t rgb565ToRgb(uint32_t v) {
  return ((v & 0xF800) << 8) | ((v & 0x7E0) << 5) | ((v << 3) & 0xFF);
}
constexpr uint32_t alphaOf(uint32_t v) { return v >> 24; }
constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint32_t kWhiteRgb = 0x00FFFFFF;

const auto kSame = [](uint32_t v) { return v; };

// Calls visit(From{}, To{}, convert) with the conversion of `import` for the pair, and returns
// false when there is none.
template <class Visit>
bool visitImport(egr_PixelType to, egr_PixelType from, bool useAlpha, Visit&& visit) {
  const bool alpha = from == egr_LONG_ARGB && useAlpha;
  const bool colour = from == egr_LONG_RGB || (from == egr_LONG_ARGB && !useAlpha);
  switch (to) {
    case egr_BIT_MASK:
      if (from == egr_BYTE_GRAY) return visit(Bytes{}, Mask{}, [](uint32_t v) { return v != 0; });
      if (from == egr_LONG_RGB) {
        return visit(Longs{}, Mask{}, [](uint32_t v) { return (v & kWhiteRgb) != 0; });
      }
      if (alpha) return visit(Longs{}, Mask{}, [](uint32_t v) { return alphaOf(v) != 0; });
      return false;
    case egr_SHORT_555_RGB:
      return from == egr_SHORT_555_RGB && visit(Shorts{}, Shorts{}, kSame);
    case egr_SHORT_565_RGB:
      if (from == egr_BIT_MASK) {
        return visit(Mask{}, Shorts{}, [](uint32_t v) { return v != 0 ? 0xFFFFu : 0u; });
      }
      if (from == egr_BYTE_GRAY) return visit(Bytes{}, Shorts{}, grayTo565);
      if (from == egr_SHORT_565_RGB) return visit(Shorts{}, Shorts{}, kSame);
      if (colour) return visit(Longs{}, Shorts{}, rgbTo565);
      if (alpha) return visit(Longs{}, Shorts{}, [](uint32_t v) { return grayTo565(alphaOf(v)); });
      return false;
    case egr_LONG_RGB:
      if (from == egr_BIT_MASK) {
        return visit(Mask{}, Longs{}, [](uint32_t v) { return v != 0 ? kWhiteRgb : 0u; });
      }
      if (from == egr_BYTE_GRAY) return visit(Bytes{}, Longs{}, grayToRgb);
      if (from == egr_SHORT_555_RGB) return visit(Shorts{}, Longs{}, rgb555ToRgb);
      if (from == egr_SHORT_565_RGB) return visit(Shorts{}, Longs{}, rgb565ToRgb);
      // Without useAlpha the alpha byte comes along.
      if (colour) return visit(Longs{}, Longs{}, kSame);
      if (alpha) return visit(Longs{}, Longs{}, [](uint32_t v) { return grayToRgb(alphaOf(v)); });
      return false;
    default:
      return false;
  }
}

// Calls visit(From{}, To{}, convert) with the pixel conversion of `copyReplicated`, and returns
// false for the pairs that it refuses. A set mask bit is white, or opaque black in ARGB, and an
// ARGB target is always opaque.
template <class Visit>
bool visitReplication(egr_PixelType to, egr_PixelType from, Visit&& visit) {
  switch (from) {
    case egr_BIT_MASK:
      switch (to) {
        case egr_BIT_MASK:
          return visit(Mask{}, Mask{}, kSame);
        case egr_BYTE_GRAY:
          return visit(Mask{}, Bytes{}, [](uint32_t v) { return v != 0 ? 0xFFu : 0u; });
        case egr_SHORT_555_RGB:
          return visit(Mask{}, Shorts{}, [](uint32_t v) { return v != 0 ? 0x7FFFu : 0u; });
        case egr_SHORT_565_RGB:
          return visit(Mask{}, Shorts{}, [](uint32_t v) { return v != 0 ? 0xFFFFu : 0u; });
        case egr_LONG_RGB:
          return visit(Mask{}, Longs{}, [](uint32_t v) { return v != 0 ? kWhiteRgb : 0u; });
        default:
          return visit(Mask{}, Longs{}, [](uint32_t v) { return v != 0 ? kOpaque : 0u; });
      }
    case egr_BYTE_GRAY:
      switch (to) {
        case egr_BIT_MASK:
          return visit(Bytes{}, Mask{}, [](uint32_t v) { return v >= 128; });
        case egr_BYTE_GRAY:
          return visit(Bytes{}, Bytes{}, kSame);
        case egr_SHORT_555_RGB:
          return visit(Bytes{}, Shorts{}, grayTo555);
        case egr_SHORT_565_RGB:
          return visit(Bytes{}, Shorts{}, grayTo565);
        case egr_LONG_RGB:
          return visit(Bytes{}, Longs{}, grayToRgb);
        default:
          return visit(Bytes{}, Longs{}, [](uint32_t v) { return kOpaque | grayToRgb(v); });
      }
    case egr_SHORT_555_RGB:
      switch (to) {
        case egr_SHORT_555_RGB:
          return visit(Shorts{}, Shorts{}, kSame);
        case egr_SHORT_565_RGB:
          // Red and green move up one bit; blue stays.
          return visit(Shorts{}, Shorts{},
                       [](uint32_t v) { return (((v >> 5) & 0x3FF) << 6) | (v & 0x1F); });
        case egr_LONG_RGB:
          return visit(Shorts{}, Longs{}, rgb555ToRgb);
        case egr_LONG_ARGB:
          return visit(Shorts{}, Longs{}, [](uint32_t v) { return kOpaque | rgb555ToRgb(v); });
        default:
          return false;
      }
    case egr_SHORT_565_RGB:
      switch (to) {
        case egr_SHORT_555_RGB:
          // Red and the top five bits of green move down one bit; bit 15 and blue stay.
          return visit(Shorts{}, Shorts{},
                       [](uint32_t v) { return ((v >> 1) & 0x7FE0) | (v & 0x801F); });
        case egr_SHORT_565_RGB:
          return visit(Shorts{}, Shorts{}, kSame);
        case egr_LONG_RGB:
          return visit(Shorts{}, Longs{}, rgb565ToRgb);
        case egr_LONG_ARGB:
          return visit(Shorts{}, Longs{}, [](uint32_t v) { return kOpaque | rgb565ToRgb(v); });
        default:
          return false;
      }
    case egr_LONG_RGB:
    case egr_LONG_ARGB:
      switch (to) {
        case egr_BIT_MASK:
          return from == egr_LONG_ARGB &&
                 visit(Longs{}, Mask{}, [](uint32_t v) { return alphaOf(v) >= 128; });
        case egr_SHORT_555_RGB:
          return visit(Longs{}, Shorts{}, rgbTo555);
        case egr_SHORT_565_RGB:
          return visit(Longs{}, Shorts{}, rgbTo565);
        case egr_LONG_RGB:
          return from == egr_LONG_RGB
                     ? visit(Longs{}, Longs{}, kSame)
                     : visit(Longs{}, Longs{}, [](uint32_t v) { return v & kWhiteRgb; });
        case egr_LONG_ARGB:
          return visit(Longs{}, Longs{}, [](uint32_t v) { return v | kOpaque; });
        default:
          return false;
      }
  }
  return false;
}

// A rectangle of a bitmap, 64-bit so that its far edges cannot overflow.
struct Section {
  int64_t x;
  int64_t y;
  int64_t width;
  int64_t height;

  bool empty() const { return width <= 0 || height <= 0; }
};

// Cuts the far edges to the bitmap. A near edge outside it is the caller's mistake.
Section limited(const egr_Bitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                const char* signature) {
  if (x < 0 || y < 0) {
    throw ert_RangeError("%s:\nsection starts outside the bitmap at (%i, %i)", signature, x, y);
  }
  return {x, y, std::min<int64_t>(width, int64_t{bitmap.width()} - x),
          std::min<int64_t>(height, int64_t{bitmap.height()} - y)};
}

// Copies the rows of a section unchanged, as far as both sections reach. The unscaled paths copy
// through it after cutting the sections too: rows copied with the sizes as given would run past
// the end of either bitmap.
void copySectionRows(egr_Bitmap& target, const Section& to, const egr_Bitmap& source,
                     const Section& from) {
  const int64_t bytesPerPixel = source.bitsPerPixel() / 8;
  const int64_t rows = std::min(to.height, from.height);
  const int64_t bytes = std::min(to.width, from.width) * bytesPerPixel;
  if (rows <= 0 || bytes <= 0) return;
  for (int64_t j = 0; j < rows; ++j) {
    std::memmove(target.row(static_cast<int32_t>(to.y + j)) + to.x * bytesPerPixel,
                 source.row(static_cast<int32_t>(from.y + j)) + from.x * bytesPerPixel,
                 static_cast<size_t>(bytes));
  }
}

// The integer below fx, as the colour paths find it: rounding fx - 0.49999.
int64_t lowerIndex(double fx) {
  return base::SaturatingCast<int32_t>(std::nearbyint(static_cast<float>(fx - 0.49999)));
}

int64_t clampIndex(int64_t index, int64_t size) { return std::clamp<int64_t>(index, 0, size - 1); }

// The bilinear grey path: the steps map the first and last pixels of the sections onto each
// other, and the last column and row are taken from the source's edge.
//
// Indices stay in 64 bits and are clamped into the section: reduced to 16 bits a position past
// 32767 would wrap round, and a step accumulated in float can pass the last pixel, whose neighbour
// then lies outside the section. A section one pixel wide or high never steps, so its step is 0
// rather than a division by 0.
void interpolateGray(egr_Bitmap& target, const Section& to, const egr_Bitmap& source,
                     const Section& from) {
  const float stepX = to.width > 1 ? static_cast<float>(from.width - 1) / (to.width - 1) : 0;
  const float stepY = to.height > 1 ? static_cast<float>(from.height - 1) / (to.height - 1) : 0;
  const auto at = [&](const uint8_t* row, int64_t column) {
    return static_cast<float>(Bytes::get(row, from.x + clampIndex(column, from.width)));
  };
  const auto toByte = [](float value) {
    return std::clamp(base::SaturatingCast<int32_t>(value), 0, 255);
  };
  float fy = 0;
  for (int64_t j = 0; j < to.height; ++j, fy += stepY) {
    const int64_t iy = clampIndex(static_cast<int64_t>(fy), from.height);
    const float wy = fy - static_cast<float>(iy);
    const uint8_t* top = source.row(static_cast<int32_t>(from.y + iy));
    const uint8_t* bottom =
        source.row(static_cast<int32_t>(from.y + clampIndex(iy + 1, from.height)));
    uint8_t* out = target.row(static_cast<int32_t>(to.y + j)) + to.x;
    const bool lastRow = j == to.height - 1;
    float fx = 0;
    for (int64_t i = 0; i + 1 < to.width; ++i, fx += stepX) {
      const auto ix = static_cast<int64_t>(fx);
      const float wx = fx - static_cast<float>(ix);
      const float upper = at(top, ix + 1) * wx + at(top, ix) * (1 - wx);
      if (lastRow) {
        out[i] = static_cast<uint8_t>(toByte(upper));
        continue;
      }
      const float lower = at(bottom, ix + 1) * wx + at(bottom, ix) * (1 - wx);
      out[i] = static_cast<uint8_t>(toByte(lower * wy + upper * (1 - wy)));
    }
    const int64_t last = to.width - 1;
    if (lastRow) {
      out[last] = static_cast<uint8_t>(at(top, base::SaturatingCast<int32_t>(std::nearbyint(fx))));
    } else {
      const int64_t edge = from.width - 1;
      out[last] = static_cast<uint8_t>(toByte(at(bottom, edge) * wy + at(top, edge) * (1 - wy)));
    }
  }
}

// The components of a packed pixel: where each lies and how interpolated values are made whole.
struct Component {
  int32_t shift;
  int32_t bits;
};

struct ColourLayout {
  const Component* components;
  int32_t count;
  bool rounds;  // to the nearest, ties to even; else truncated towards zero
};

constexpr Component k565[] = {{11, 5}, {5, 6}, {0, 5}};
constexpr Component kRgb[] = {{16, 8}, {8, 8}, {0, 8}};
constexpr Component kArgb[] = {{24, 8}, {16, 8}, {8, 8}, {0, 8}};

// Walks the target section with the steps of the colour and mask paths, which map the section's
// first pixel onto the source's and step by (source size - 1) / target size, and calls
// pixel(out row, target column, source columns ix and ix + 1, wx, source rows iy and iy + 1, wy).
// Indices are clamped into the source section as in the grey path: a section one pixel wide has
// no column ix + 1, and accumulated steps can pass the last pixel.
template <class Pixel>
void walkColourGrid(egr_Bitmap& target, const Section& to, const egr_Bitmap& source,
                    const Section& from, Pixel pixel) {
  const float stepX = static_cast<float>(from.width - 1) / static_cast<float>(to.width);
  const float stepY = static_cast<float>(from.height - 1) / static_cast<float>(to.height);
  float fy = 0;
  for (int64_t j = 0; j < to.height; ++j, fy += stepY) {
    const int64_t iy = clampIndex(static_cast<int64_t>(fy), from.height);
    const float wy = fy - static_cast<float>(iy);
    const uint8_t* top = source.row(static_cast<int32_t>(from.y + iy));
    const uint8_t* bottom =
        source.row(static_cast<int32_t>(from.y + clampIndex(iy + 1, from.height)));
    uint8_t* out = target.row(static_cast<int32_t>(to.y + j));
    float fx = 0;
    for (int64_t i = 0; i < to.width; ++i, fx += stepX) {
      const int64_t ix = clampIndex(lowerIndex(fx), from.width);
      const float wx = fx - static_cast<float>(ix);
      pixel(out, to.x + i, top, bottom, from.x + ix, from.x + clampIndex(ix + 1, from.width), wx,
            wy);
    }
  }
}

template <class Access>
void interpolateColour(egr_Bitmap& target, const Section& to, const egr_Bitmap& source,
                       const Section& from, const ColourLayout& layout) {
  const auto whole = [&layout](float value, int32_t bits) {
    const int32_t n = base::SaturatingCast<int32_t>(layout.rounds ? std::nearbyint(value) : value);
    return static_cast<float>(std::clamp(n, 0, (1 << bits) - 1));
  };
  walkColourGrid(
      target, to, source, from,
      [&](uint8_t* out, int64_t x, const uint8_t* top, const uint8_t* bottom, int64_t left,
          int64_t right, float wx, float wy) {
        const uint32_t values[4] = {Access::get(top, left), Access::get(top, right),
                                    Access::get(bottom, left), Access::get(bottom, right)};
        uint32_t result = 0;
        for (int32_t c = 0; c < layout.count; ++c) {
          const Component& part = layout.components[c];
          const auto comp = [&](int32_t k) {
            return static_cast<float>((values[k] >> part.shift) & ((1u << part.bits) - 1));
          };
          const float upper = whole(comp(1) * wx + comp(0) * (1 - wx), part.bits);
          const float lower = whole(comp(3) * wx + comp(2) * (1 - wx), part.bits);
          const float value = whole(lower * wy + upper * (1 - wy), part.bits);
          result |= static_cast<uint32_t>(value) << part.shift;
        }
        Access::set(out, x, result);
      });
}

void interpolateMask(egr_Bitmap& target, const Section& to, const egr_Bitmap& source,
                     const Section& from) {
  walkColourGrid(target, to, source, from,
                 [](uint8_t* out, int64_t x, const uint8_t* top, const uint8_t*, int64_t left,
                    int64_t, float, float) { Mask::set(out, x, Mask::get(top, left)); });
}

}  // namespace

egr_Bitmap& egr_Bitmap::import(const egr_Bitmap& source, egr_PixelType pixelType, int32_t alignExp,
                               bool useAlpha) {
  // Re-creating this bitmap would free the pixels that are to be converted: a bitmap converts
  // itself from a copy.
  if (&source == this) {
    const egr_Bitmap copy(source);
    return import(copy, pixelType, alignExp, useAlpha);
  }
  if (source.pixelTypeE == pixelType && source.alignExpE == alignExp) return *this = source;

  // Re-created first: a pair without a conversion leaves this bitmap with the new geometry.
  create(pixelType, source.widthE, source.heightE, alignExp);
  const auto convert = [&](auto from, auto to, auto pixel) {
    using From = decltype(from);
    using To = decltype(to);
    for (int32_t y = 0; y < heightE; ++y) {
      const uint8_t* in = source.row(y);
      uint8_t* out = row(y);
      for (int32_t x = 0; x < widthE; ++x) To::set(out, x, pixel(From::get(in, x)));
    }
    return true;
  };
  if (!visitImport(pixelType, source.pixelTypeE, useAlpha, convert)) {
    throw ert_NotImplementedError(
        "import( const egr_Bitmap&, egr_PixelType, int32, bool ): conversion of bitmap from type "
        "'%s' to '%s' not implemented",
        egr_string(source.pixelTypeE), egr_string(pixelType));
  }
  return *this;
}

void egr_Bitmap::copyInterpolated(int32_t x, int32_t y, int32_t width, int32_t height,
                                  const egr_Bitmap& source, int32_t srcX, int32_t srcY,
                                  int32_t srcWidth, int32_t srcHeight) {
  if (&source == this) {
    const egr_Bitmap copy(source);
    copyInterpolated(x, y, width, height, copy, srcX, srcY, srcWidth, srcHeight);
    return;
  }
  const char* signature = "void egr_Bitmap::copyInterpolated";
  const Section to = limited(*this, x, y, width, height, signature);
  const Section from = limited(source, srcX, srcY, srcWidth, srcHeight, signature);
  // Sections of one size at the origin are copied as they are.
  if (srcWidth == width && srcHeight == height && source.pixelTypeE == pixelTypeE &&
      pixelTypeE != egr_BIT_MASK && x == 0 && y == 0) {
    copySectionRows(*this, to, source, from);
    return;
  }
  if (to.empty() || from.empty()) return;

  egr_Bitmap converted;
  const egr_Bitmap* pixels = &source;
  if (source.pixelTypeE != pixelTypeE) {
    const bool useAlpha = source.pixelTypeE == egr_LONG_ARGB && pixelTypeE == egr_BIT_MASK;
    converted.import(source, pixelTypeE, alignExpE, useAlpha);
    pixels = &converted;
  }
  switch (pixelTypeE) {
    case egr_BYTE_GRAY:
      interpolateGray(*this, to, *pixels, from);
      break;
    case egr_SHORT_565_RGB:
      interpolateColour<Shorts>(*this, to, *pixels, from, {k565, 3, true});
      break;
    case egr_LONG_RGB:
      interpolateColour<Longs>(*this, to, *pixels, from, {kRgb, 3, false});
      break;
    case egr_LONG_ARGB:
      interpolateColour<Longs>(*this, to, *pixels, from, {kArgb, 4, false});
      break;
    case egr_BIT_MASK:
      interpolateMask(*this, to, *pixels, from);
      break;
    default:
      break;  // 555 pixels are only copied unscaled
  }
}

void egr_Bitmap::copyReplicated(int32_t x, int32_t y, int32_t width, int32_t height,
                                const egr_Bitmap& source, int32_t srcX, int32_t srcY,
                                int32_t srcWidth, int32_t srcHeight) {
  if (&source == this) {
    const egr_Bitmap copy(source);
    copyReplicated(x, y, width, height, copy, srcX, srcY, srcWidth, srcHeight);
    return;
  }
  const char* signature = "void egr_Bitmap::copyReplicated";
  const Section to = limited(*this, x, y, width, height, signature);
  const Section from = limited(source, srcX, srcY, srcWidth, srcHeight, signature);
  if (srcWidth == width && srcHeight == height && source.pixelTypeE == pixelTypeE &&
      pixelTypeE != egr_BIT_MASK) {
    copySectionRows(*this, to, source, from);
    return;
  }
  if (to.empty() || from.empty()) return;

  const double stepX = static_cast<double>(from.width) / static_cast<double>(to.width);
  const double stepY = static_cast<double>(from.height) / static_cast<double>(to.height);
  const auto replicate = [&](auto fromAccess, auto toAccess, auto pixel) {
    using From = decltype(fromAccess);
    using To = decltype(toAccess);
    double fy = 0;
    for (int64_t j = 0; j < to.height; ++j, fy += stepY) {
      const int64_t iy = clampIndex(static_cast<int64_t>(fy), from.height);
      const uint8_t* in = source.row(static_cast<int32_t>(from.y + iy));
      uint8_t* out = row(static_cast<int32_t>(to.y + j));
      double fx = 0;
      for (int64_t i = 0; i < to.width; ++i, fx += stepX) {
        const int64_t ix = clampIndex(lowerIndex(fx), from.width);
        To::set(out, to.x + i, pixel(From::get(in, from.x + ix)));
      }
    }
    return true;
  };
  if (!visitReplication(pixelTypeE, source.pixelTypeE, replicate)) {
    throw ert_Error("Cannot convert from %s to %s", egr_string(source.pixelTypeE),
                    egr_string(pixelTypeE));
  }
}

}  // namespace pictor
