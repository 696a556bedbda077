#include "pictor/face_toolkit/eim/filter_warp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/numeric.h"
#include "pictor/face_toolkit/eim/pixel_channels.h"

namespace pictor {
namespace {

using eim_pixels::Channels;
using eim_pixels::eachChannel;

constexpr int64_t kOne = 0x10000;  // 1.0 in 16.16

// The inverse transform in 16.16, in 64 bits: with sides of up to 32768 pixels a position can pass
// 2^31, and in 32 bits it would wrap round to a pixel far from the one it names.
struct FixedMap {
  int64_t a, b, c, d, tx, ty;  // source x = tx + a x + b y, source y = ty + c x + d y

  int64_t sourceX(int64_t x, int64_t y) const { return tx + a * x + b * y; }
  int64_t sourceY(int64_t x, int64_t y) const { return ty + c * x + d * y; }
};

// v 65536 + 0.5 truncated toward zero. The half is added in double: the formula's 0.5 is a double
// constant, and the float product by 65536 is exact, so widening first gives the same sum.
// A coefficient of 32768 or more in size has no 16.16 form in 32 bits; a plain conversion of it
// would be undefined, so it saturates to the largest magnitude of its sign instead.
int64_t toFixed(float value) {
  return base::SaturatingCast<int32_t>(static_cast<double>(value) * 65536 + 0.5);
}

// A raster to sample from: the source image or a reduced copy in the buffer.
template <class Pixel>
struct Raster {
  const Pixel* pixels;
  int64_t width;
  int64_t height;

  const Pixel& at(int64_t x, int64_t y) const { return pixels[y * width + x]; }
};

// Halves a raster by averaging 2x2 blocks, dropping an odd last column or row. `to` may be `from`.
template <class Pixel>
void halve(const Pixel* from, int64_t width, int64_t height, int64_t stride, Pixel* to) {
  using C = Channels<Pixel>;
  const int64_t halfWidth = width >> 1;
  for (int64_t y = 0; y < (height >> 1); ++y) {
    const Pixel* top = from + 2 * y * stride;
    const Pixel* bottom = top + stride;
    Pixel* out = to + y * halfWidth;
    for (int64_t x = 0; x < halfWidth; ++x) {
      out[x] = eachChannel<Pixel>([&](int c) {
        return (C::get(top[2 * x], c) + C::get(top[2 * x + 1], c) + C::get(bottom[2 * x], c) +
                C::get(bottom[2 * x + 1], c) + 2) >>
               2;
      });
    }
  }
}

// Blends two pixels with a 16-bit weight, rounding.
uint32_t blend(int64_t first, int64_t second, int64_t weight) {
  return static_cast<uint32_t>(((kOne - weight) * first + weight * second + 0x8000) >> 16);
}

// The bilinear sample at a 16.16 position, with positions outside taking the nearest edge.
template <class Pixel>
Pixel interpolated(const Raster<Pixel>& r, int64_t sx, int64_t sy) {
  using C = Channels<Pixel>;
  const int64_t ix = sx >> 16;
  const int64_t iy = sy >> 16;
  const int64_t fx = sx & 0xFFFF;
  const int64_t fy = sy & 0xFFFF;
  const bool insideX = ix >= 0 && ix < r.width - 1;
  const bool insideY = iy >= 0 && iy < r.height - 1;
  const int64_t column = ix < 0 ? 0 : r.width - 1;
  const int64_t row = iy < 0 ? 0 : r.height - 1;
  return eachChannel<Pixel>([&](int c) -> uint32_t {
    const auto p = [&](int64_t x, int64_t y) { return int64_t{C::get(r.at(x, y), c)}; };
    if (insideX && insideY) {
      const int64_t top = ((kOne - fx) * p(ix, iy) + fx * p(ix + 1, iy) + 0x800) >> 12;
      const int64_t bottom = ((kOne - fx) * p(ix, iy + 1) + fx * p(ix + 1, iy + 1) + 0x800) >> 12;
      return static_cast<uint32_t>(((kOne - fy) * top + fy * bottom + 0x80000) >> 20);
    }
    if (insideX) return blend(p(ix, row), p(ix + 1, row), fx);
    if (insideY) return blend(p(column, iy), p(column, iy + 1), fy);
    return static_cast<uint32_t>(p(column, row));
  });
}

template <class Pixel>
Pixel nearest(const Raster<Pixel>& r, int64_t sx, int64_t sy) {
  const int64_t ix = std::clamp<int64_t>(((sx >> 15) + 1) >> 1, 0, r.width - 1);
  const int64_t iy = std::clamp<int64_t>(((sy >> 15) + 1) >> 1, 0, r.height - 1);
  return r.at(ix, iy);
}

// The bilinear grey sample of a position known to be inside, without the edge tests.
uint8_t interpolatedInside(const Raster<uint8_t>& r, int64_t sx, int64_t sy) {
  const int64_t ix = sx >> 16;
  const int64_t iy = sy >> 16;
  const uint32_t fx = static_cast<uint32_t>(sx & 0xFFFF);
  const uint32_t fy = static_cast<uint32_t>(sy & 0xFFFF);
  const uint8_t* p = r.pixels + iy * r.width + ix;
  const uint32_t top = ((0x10000 - fx) * p[0] + fx * p[1] + 0x800) >> 12;
  const uint32_t bottom = ((0x10000 - fx) * p[r.width] + fx * p[r.width + 1] + 0x800) >> 12;
  return static_cast<uint8_t>(((0x10000 - fy) * top + fy * bottom + 0x80000) >> 20);
}

ebs_UVByte interpolatedInside(const Raster<ebs_UVByte>& r, int64_t sx, int64_t sy) {
  return interpolated(r, sx, sy);
}

// The smallest pyramid level whose source steps are at most the threshold, limited so that the
// reduced region keeps more than one pixel in each direction.
int32_t pyramidLevel(const FixedMap& map, float threshold, int64_t width, int64_t height) {
  if (!(threshold > 0)) return 0;
  const int64_t step = std::min(std::max(std::abs(map.a), std::abs(map.c)),
                                std::max(std::abs(map.b), std::abs(map.d)));
  // A threshold of 65536 or more has no unsigned 16.16 form; it saturates rather than convert
  // undefined, and so builds no pyramid, as a threshold just below it would not either.
  const auto limit = static_cast<int64_t>(base::SaturatingCast<uint32_t>(threshold * 65536));
  int32_t level = 0;
  while ((step >> level) > limit) ++level;
  while (level > 0 && ((width >> level) <= 1 || (height >> level) <= 1)) --level;
  return level;
}

struct Region {
  int64_t x0, y0, width, height;
};

// The source pixels that the destination's corners map to, with a margin for interpolation.
Region neededRegion(const FixedMap& map, int64_t width, int64_t height, int64_t sourceWidth,
                    int64_t sourceHeight) {
  int64_t xMin = INT64_MAX, xMax = INT64_MIN, yMin = INT64_MAX, yMax = INT64_MIN;
  for (const int64_t x : {int64_t{0}, width}) {
    for (const int64_t y : {int64_t{0}, height}) {
      xMin = std::min(xMin, map.sourceX(x, y));
      xMax = std::max(xMax, map.sourceX(x, y));
      yMin = std::min(yMin, map.sourceY(x, y));
      yMax = std::max(yMax, map.sourceY(x, y));
    }
  }
  const int64_t x0 = std::min(sourceWidth, std::max<int64_t>(0, xMin >> 16));
  const int64_t x1 = std::min(sourceWidth, std::max<int64_t>(0, (xMax >> 16) + 2));
  const int64_t y0 = std::min(sourceHeight, std::max<int64_t>(0, yMin >> 16));
  const int64_t y1 = std::min(sourceHeight, std::max<int64_t>(0, (yMax >> 16) + 2));
  return {x0, y0, x1 - x0, y1 - y0};
}

void checkSide(const char* signature, const char* name, int32_t side) {
  if (side > eim_kMaxFilterWarpSide) {
    throw ert_Error("%s:\n%s (%i) > 32768", signature, name, side);
  }
}

template <class Image>
void filterWarp(Image& destination, const Image& source, const ets_Float2DAlt& transform,
                int32_t width, int32_t height, ebs_ByteArr& buffer, float scaleThreshold,
                bool interpolate, const char* signature) {
  using Pixel = typename Image::PixelType;
  checkSide(signature, "srcImageA.width()", source.width());
  checkSide(signature, "srcImageA.height()", source.height());
  checkSide(signature, "widthA", width);
  checkSide(signature, "heightA", height);
  const ets_Float2DMat& m = transform.mat;
  const float determinant = m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0];
  if (source.size() == 0 || determinant == 0) {
    destination.size(width, height);
    destination.fill(Pixel{});
    return;
  }
  ets_Float2DAlt inverse = transform;
  inverse.invert();
  FixedMap map{toFixed(inverse.mat.m[0][0]), toFixed(inverse.mat.m[0][1]),
               toFixed(inverse.mat.m[1][0]), toFixed(inverse.mat.m[1][1]),
               toFixed(inverse.vec.x),       toFixed(inverse.vec.y)};

  Raster<Pixel> raster{source.data(), source.width(), source.height()};
  int32_t level = pyramidLevel(map, scaleThreshold, source.width(), source.height());
  Region region{};
  if (level > 0) {
    region = neededRegion(map, width, height, source.width(), source.height());
    while (level > 0 && ((region.width >> level) <= 1 || (region.height >> level) <= 1)) --level;
  }
  if (level > 0) {
    buffer.sizeForOverwrite(
        ert_sizeProduct(ert_sizeProduct(region.width >> 1, region.height >> 1), sizeof(Pixel)));
    auto* reduced = reinterpret_cast<Pixel*>(buffer.data());
    halve(source.data() + region.y0 * source.width() + region.x0, region.width, region.height,
          source.width(), reduced);
    for (int32_t k = 2; k <= level; ++k) {
      halve(reduced, region.width >> (k - 1), region.height >> (k - 1), region.width >> (k - 1),
            reduced);
    }
    raster = {reduced, region.width >> level, region.height >> level};
    map = {map.a >> level,
           map.b >> level,
           map.c >> level,
           map.d >> level,
           (map.tx - region.x0 * kOne) >> level,
           (map.ty - region.y0 * kOne) >> level};
  } else if (&destination == &source) {
    buffer.assignValues(reinterpret_cast<const uint8_t*>(source.data()),
                        ert_sizeProduct(source.size(), sizeof(Pixel)));
    raster.pixels = reinterpret_cast<const Pixel*>(buffer.data());
  }

  destination.size(width, height);
  if (width == 0 || height == 0) return;
  // An affine map takes the rectangle inside when it takes its corners there.
  bool allInside = interpolate;
  for (const int64_t x : {int64_t{0}, int64_t{width} - 1}) {
    for (const int64_t y : {int64_t{0}, int64_t{height} - 1}) {
      const int64_t ix = map.sourceX(x, y) >> 16;
      const int64_t iy = map.sourceY(x, y) >> 16;
      allInside =
          allInside && ix >= 0 && ix < raster.width - 1 && iy >= 0 && iy < raster.height - 1;
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    Pixel* out = destination.row(y);
    int64_t sx = map.sourceX(0, y);
    int64_t sy = map.sourceY(0, y);
    if (allInside) {
      for (int32_t x = 0; x < width; ++x, sx += map.a, sy += map.c) {
        out[x] = interpolatedInside(raster, sx, sy);
      }
    } else if (interpolate) {
      for (int32_t x = 0; x < width; ++x, sx += map.a, sy += map.c) {
        out[x] = interpolated(raster, sx, sy);
      }
    } else {
      for (int32_t x = 0; x < width; ++x, sx += map.a, sy += map.c) {
        out[x] = nearest(raster, sx, sy);
      }
    }
  }
}

constexpr const char* kInterpolation =
    "void eim_filterWarpInterpolation( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, "
    "const ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& bufA, float "
    "scaleThresholdA )";
constexpr const char* kReplication =
    "void eim_filterWarpPixelReplication( eim_ByteImage& dstImageA, const eim_ByteImage& "
    "srcImageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& bufA, "
    "float scaleThresholdA )";

}  // namespace

void eim_filterWarpInterpolation(eim_ByteImage& destination, const eim_ByteImage& source,
                                 const ets_Float2DAlt& transform, int32_t width, int32_t height,
                                 ebs_ByteArr& buffer, float scaleThreshold) {
  filterWarp(destination, source, transform, width, height, buffer, scaleThreshold, true,
             kInterpolation);
}

void eim_filterWarpPixelReplication(eim_ByteImage& destination, const eim_ByteImage& source,
                                    const ets_Float2DAlt& transform, int32_t width, int32_t height,
                                    ebs_ByteArr& buffer, float scaleThreshold) {
  filterWarp(destination, source, transform, width, height, buffer, scaleThreshold, false,
             kReplication);
}

void eim_filterWarp(eim_ByteImage& destination, const eim_ByteImage& source,
                    const ets_Float2DAlt& transform, int32_t width, int32_t height,
                    ebs_ByteArr& buffer, float scaleThreshold, bool interpolate) {
  filterWarp(destination, source, transform, width, height, buffer, scaleThreshold, interpolate,
             interpolate ? kInterpolation : kReplication);
}

void eim_filterWarp(eim_ByteImage& destination, const eim_ByteImage& source,
                    const ets_Float2DAlt& transform, int32_t width, int32_t height,
                    float scaleThreshold, bool interpolate) {
  ebs_ByteArr buffer;
  eim_filterWarp(destination, source, transform, width, height, buffer, scaleThreshold,
                 interpolate);
}

void eim_filterWarpInterpolation(eim_UVByteImage& destination, const eim_UVByteImage& source,
                                 const ets_Float2DAlt& transform, int32_t width, int32_t height,
                                 ebs_ByteArr& buffer, float scaleThreshold) {
  filterWarp(destination, source, transform, width, height, buffer, scaleThreshold, true,
             "void eim_filterWarpInterpolation( eim_UVByteImage& dstImageA, const eim_UVByteImage& "
             "srcImageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& "
             "bufA, float scaleThresholdA )");
}

void eim_filterWarp(eim_UVByteImage& destination, const eim_UVByteImage& source,
                    const ets_Float2DAlt& transform, int32_t width, int32_t height,
                    ebs_ByteArr& buffer, float scaleThreshold, bool interpolate) {
  if (!interpolate) {
    throw ert_Error(
        "%s:\nPixel replication is not implemented for this image type. Use interpolation.",
        "void eim_filterWarp( eim_UVByteImage& dstImageA, .... )");
  }
  eim_filterWarpInterpolation(destination, source, transform, width, height, buffer,
                              scaleThreshold);
}

void eim_filterWarp(eim_UVByteImage& destination, const eim_UVByteImage& source,
                    const ets_Float2DAlt& transform, int32_t width, int32_t height,
                    float scaleThreshold, bool interpolate) {
  ebs_ByteArr buffer;
  eim_filterWarp(destination, source, transform, width, height, buffer, scaleThreshold,
                 interpolate);
}

}  // namespace pictor
