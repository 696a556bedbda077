// Resampling of the typed images: affine and vector-map warps, rotation and rescaling.
// Sample points map to the source without a half-pixel offset.
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "pictor/face_toolkit/eim/rescale_sampling.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {
namespace {

using eim_rescale::Fraction;
using eim_rescale::stepFor;
using eim_rescale::Tap;
using eim_rescale::tapAt;

// The integer below a position, as the warps find it: rounding x - 0.49999. It is kept in 32 bits:
// reduced to 16, a position beyond 32767 would wrap round and sample the opposite edge.
int32_t lowerIndex(float position) {
  return base::SaturatingCast<int32_t>(
      std::nearbyint(static_cast<float>(static_cast<double>(position) - 0.49999)));
}

// The bilinear value of value(pixel) at a position, positions outside the source taking its
// nearest edge.
template <class Image, class Value>
float clampedSample(const Image& source, float sx, float sy, Value value) {
  const int32_t ix = lowerIndex(sx);
  const int32_t iy = lowerIndex(sy);
  const float fx = sx - static_cast<float>(ix);
  const float fy = sy - static_cast<float>(iy);
  const int32_t w = source.width();
  const int32_t h = source.height();
  const auto p = [&](int32_t x, int32_t y) { return static_cast<float>(value(source.at(x, y))); };
  const auto across = [&](int32_t row) {
    if (ix < 0) return p(0, row);
    if (ix >= w - 1) return p(w - 1, row);
    return (1 - fx) * p(ix, row) + fx * p(ix + 1, row);
  };
  if (iy < 0) return across(0);
  if (iy >= h - 1) return across(h - 1);
  if (ix < 0) return (1 - fy) * p(0, iy) + fy * p(0, iy + 1);
  if (ix >= w - 1) return (1 - fy) * p(w - 1, iy) + fy * p(w - 1, iy + 1);
  return (1 - fy) * ((1 - fx) * p(ix, iy) + fx * p(ix + 1, iy)) +
         fy * ((1 - fx) * p(ix, iy + 1) + fx * p(ix + 1, iy + 1));
}

// Interpolated values truncated towards zero into each pixel type.
uint8_t truncated(uint8_t, float value) {
  return static_cast<uint8_t>(std::clamp(base::SaturatingCast<int32_t>(value), 0, 255));
}
float truncated(float, float value) { return value; }
int32_t truncated(int32_t, float value) { return base::SaturatingCast<int32_t>(value); }
int16_t truncated(int16_t, float value) {
  return static_cast<int16_t>(
      std::clamp<int32_t>(base::SaturatingCast<int32_t>(value), INT16_MIN, INT16_MAX));
}

uint8_t stored(uint8_t, float value) {
  return static_cast<uint8_t>(
      std::clamp(base::SaturatingCast<int32_t>(std::nearbyint(value)), 0, 255));
}
float stored(float, float value) { return value; }

// This image becomes width x height of the source seen through the inverse of the transform.
template <class Image>
void warpAffine(Image& target, const Image& given, const ets_Float2DAlt& transform, int32_t width,
                int32_t height) {
  const Image copied = &given == &target ? given : Image();
  const Image& source = &given == &target ? copied : given;
  using Pixel = typename Image::PixelType;
  target.size(width, height);
  ets_Float2DAlt inverse = transform;
  inverse.invert();
  if (source.size() == 0) {
    target.fill(Pixel{});
    return;
  }
  const float a = inverse.mat.m[0][0], b = inverse.mat.m[0][1];
  const float c = inverse.mat.m[1][0], d = inverse.mat.m[1][1];
  for (int32_t y = 0; y < height; ++y) {
    float sx = inverse.vec.x + b * static_cast<float>(y);
    float sy = inverse.vec.y + d * static_cast<float>(y);
    Pixel* out = target.row(y);
    for (int32_t x = 0; x < width; ++x, sx += a, sy += c) {
      if constexpr (std::is_same_v<Pixel, ebs_RGBByte>) {
        const auto channel = [&](uint8_t ebs_RGBByte::*part) {
          return stored(uint8_t{}, clampedSample(source, sx, sy,
                                                 [part](const ebs_RGBByte& p) { return p.*part; }));
        };
        out[x] = {channel(&ebs_RGBByte::r), channel(&ebs_RGBByte::g), channel(&ebs_RGBByte::b)};
      } else {
        out[x] = stored(Pixel{}, clampedSample(source, sx, sy, [](Pixel p) { return p; }));
      }
    }
  }
}

// Wraps a position into [0, size) and gives its integer part and the next index around. It wraps
// as often as it takes: a rotated position can lie more than one size out (a narrow image turned
// about a point of its own), and wrapping it only once would index outside the source.
struct Wrapped {
  int32_t index;
  int32_t next;
  float fraction;
};

Wrapped wrap(float position, int32_t size) {
  const float span = static_cast<float>(size);
  float inside = std::fmod(position, span);
  if (inside < 0) inside += span;
  const int32_t index = std::min(static_cast<int32_t>(inside), size - 1);
  return {index, index + 1 == size ? 0 : index + 1, inside - static_cast<float>(index)};
}

// Byte and float images clamp the centre into the source; integer images require it within
// 0 ... width and 0 ... height.
enum class Centre { kClamped, kChecked };

template <class Image>
void rotateAbout(Image& target, const Image& given, float angle, int32_t x, int32_t y,
                 Centre centre) {
  if (centre == Centre::kChecked && (x < 0 || x > given.width() || y < 0 || y > given.height())) {
    throw ert_NotImplementedError("rotate: rotation center not within image : not implemented ");
  }
  const Image copied = &given == &target ? given : Image();
  const Image& source = &given == &target ? copied : given;
  const int32_t w = source.width();
  const int32_t h = source.height();
  target.size(w, h);
  if (source.size() == 0) return;
  const auto cx = static_cast<float>(centre == Centre::kClamped ? std::clamp(x, 0, w - 1) : x);
  const auto cy = static_cast<float>(centre == Centre::kClamped ? std::clamp(y, 0, h - 1) : y);
  const auto c = static_cast<float>(std::cos(static_cast<double>(angle)));
  const auto s = static_cast<float>(std::sin(static_cast<double>(angle)));
  using Pixel = typename Image::PixelType;
  for (int32_t i = 0; i < h; ++i) {
    Pixel* out = target.row(i);
    for (int32_t j = 0; j < w; ++j) {
      const float fj = static_cast<float>(j);
      const float fi = static_cast<float>(i);
      const Wrapped px = wrap(c * fj - s * fi + (1 - c) * cx + s * cy, w);
      const Wrapped py = wrap(s * fj + c * fi + (1 - c) * cy - s * cx, h);
      const auto p = [&source](int32_t u, int32_t v) {
        return static_cast<float>(source.at(u, v));
      };
      const float top =
          (1 - px.fraction) * p(px.index, py.index) + px.fraction * p(px.next, py.index);
      const float bottom =
          (1 - px.fraction) * p(px.index, py.next) + px.fraction * p(px.next, py.next);
      if constexpr (std::is_same_v<Pixel, float>) {
        out[j] = (1 - py.fraction) * top + py.fraction * bottom;
      } else {
        // Integer pixels blend the two rows in double and truncate: in float, values near 1e8
        // would land up to a few units off.
        const double value = (1 - static_cast<double>(py.fraction)) * top +
                             py.fraction * static_cast<double>(bottom);
        out[j] = static_cast<Pixel>(std::clamp<int64_t>(base::SaturatingCast<int32_t>(value),
                                                        std::numeric_limits<Pixel>::min(),
                                                        std::numeric_limits<Pixel>::max()));
      }
    }
  }
}

// Shrinking keeps the leading pixels, since the buffer is large enough.
template <class Image>
void resizeKeeping(Image& image, int32_t width, int32_t height) {
  const bool exact = image.exactSize();
  image.exactSize(false);
  image.size(width, height);
  image.exactSize(exact);
}

// Halves the image in place along x (or y): pairs of pixels averaged, an odd last one dropped.
// Returns whether the size was odd.
// The mean of two neighbours, as each pixel type rounds it; integer images average columns in
// double and rows in single precision.
uint8_t average(uint8_t a, uint8_t b, bool) { return static_cast<uint8_t>((a + b + 1) >> 1); }
float average(float a, float b, bool) { return (a + b) * 0.5f; }
int16_t average(int16_t a, int16_t b, bool) { return static_cast<int16_t>((a + b + 1) >> 1); }
int32_t average(int32_t a, int32_t b, bool rows) {
  return rows ? base::SaturatingCast<int32_t>((static_cast<float>(a) + static_cast<float>(b)) / 2)
              : base::SaturatingCast<int32_t>((static_cast<double>(a) + b) / 2);
}

template <class Image>
bool halveColumns(Image& image) {
  const int32_t w = image.width();
  const int32_t h = image.height();
  const int32_t half = w / 2;
  for (int32_t y = 0; y < h; ++y) {
    const auto* in = image.data() + int64_t{y} * w;
    auto* out = image.data() + int64_t{y} * half;
    for (int32_t x = 0; x < half; ++x) out[x] = average(in[2 * x], in[2 * x + 1], false);
  }
  resizeKeeping(image, half, h);
  return w % 2 != 0;
}

template <class Image>
bool halveRows(Image& image) {
  const int32_t w = image.width();
  const int32_t h = image.height();
  for (int32_t y = 0; y < h / 2; ++y) {
    const auto* top = image.row(2 * y);
    const auto* bottom = image.row(2 * y + 1);
    auto* out = image.row(y);
    for (int32_t x = 0; x < w; ++x) out[x] = average(top[x], bottom[x], true);
  }
  resizeKeeping(image, w, h / 2);
  return h % 2 != 0;
}

template <class Image>
ets_IntRect rescaleSection(Image& target, ert_TmplPtr<Image>& workPtr, const eim_Image& source,
                           const ets_IntRect& section, int32_t width, int32_t height,
                           Fraction fraction = Fraction::kOfPosition) {
  using Pixel = typename Image::PixelType;
  if (section.isEmpty()) {
    target.size(width, height);
    target.fill(Pixel{});
    return section;
  }
  if (width == 0 || height == 0) {
    target.size(0, 0);
    return section;
  }
  if (!workPtr) workPtr = ert_make<Image>();
  Image& work = *workPtr;
  work.copy(source, section);
  // Every halving works in place in the work image: each output pixel is written after the two
  // it is made of were read, so the values are those of halving back and forth between this
  // image and the work image, and the result ends in the work image all the same.

  ets_IntRect used = section;
  int32_t dropped = 0;
  int32_t step = 1;
  bool halved = false;
  while (work.width() >= 2 * width) {
    if (halveColumns(work)) dropped += step;
    step *= 2;
    halved = true;
  }
  if (halved) used.vecMax.x -= dropped;
  dropped = 0;
  step = 1;
  halved = false;
  while (work.height() >= 2 * height) {
    if (halveRows(work)) dropped += step;
    step *= 2;
    halved = true;
  }
  if (halved) used.vecMax.y -= dropped;
  if (work.width() == width && work.height() == height) {
    target = work;
    return used;
  }
  const int32_t sw = work.width();
  const int32_t sh = work.height();
  const float stepX = stepFor(width, sw);
  const float stepY = stepFor(height, sh);
  target.size(width, height);
  float fy = 0;
  for (int32_t y = 0; y < height; ++y, fy += stepY) {
    const Tap ty = tapAt(fy, sh, fraction);
    Pixel* out = target.row(y);
    float fx = 0;
    for (int32_t x = 0; x < width; ++x, fx += stepX) {
      const Tap tx = tapAt(fx, sw, fraction);
      const auto p = [&work](int32_t u, int32_t v) { return static_cast<float>(work.at(u, v)); };
      const float value =
          (1 - ty.weight) *
              ((1 - tx.weight) * p(tx.first, ty.first) + tx.weight * p(tx.second, ty.first)) +
          ty.weight *
              ((1 - tx.weight) * p(tx.first, ty.second) + tx.weight * p(tx.second, ty.second));
      out[x] = truncated(Pixel{}, value);
    }
  }
  return used;
}

}  // namespace

void eim_ByteImage::warp(const eim_Image& source, const ets_Float2DAlt& transform, int32_t width,
                         int32_t height) {
  if (const auto* colour = ebs_cast<eim_RGBByteImage>(&source)) {
    warpAffine(*this, eim_ByteImage(*colour), transform, width, height);
    return;
  }
  if (!ebs_isKindOf(source, eim_ByteImage::staticClassId())) {
    throw ert_Error("warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument");
  }
  warpAffine(*this, static_cast<const eim_ByteImage&>(source), transform, width, height);
}

void eim_RGBByteImage::warp(const eim_Image& source, const ets_Float2DAlt& transform, int32_t width,
                            int32_t height) {
  if (const auto* grey = ebs_cast<eim_ByteImage>(&source)) {
    warpAffine(*this, eim_RGBByteImage(*grey), transform, width, height);
    return;
  }
  if (!ebs_isKindOf(source, eim_RGBByteImage::staticClassId())) {
    throw ert_Error("warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument");
  }
  warpAffine(*this, static_cast<const eim_RGBByteImage&>(source), transform, width, height);
}

void eim_FloatImage::warp(const eim_Image& source, const ets_Float2DAlt& transform, int32_t width,
                          int32_t height) {
  if (!ebs_isKindOf(source, eim_FloatImage::staticClassId())) {
    throw ert_Error("warp: only eim_FloatImage allowed as first argument");
  }
  warpAffine(*this, static_cast<const eim_FloatImage&>(source), transform, width, height);
}

void eim_ByteImage::warpInverse(const eim_Image& sourceImage, const ets_VectorMap2D& map,
                                int32_t width, int32_t height) {
  if (!ebs_isKindOf(sourceImage, eim_ByteImage::staticClassId())) {
    throw ert_Error("warpInverse: only eim_ByteImage allowed as first argument");
  }
  const auto& given = static_cast<const eim_ByteImage&>(sourceImage);
  const eim_ByteImage copied = &given == this ? given : eim_ByteImage();
  const eim_ByteImage& source = &given == this ? copied : given;
  size(width, height);
  if (source.size() == 0) {
    fill(128);
    return;
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const ets_Float2DVec at =
          map.apply(ets_Float2DVec(static_cast<float>(x), static_cast<float>(y)));
      row(y)[x] = stored(uint8_t{}, clampedSample(source, at.x, at.y, [](uint8_t p) { return p; }));
    }
  }
}

eim_Image& eim_ByteImage::rotate(const eim_Image& source, float angle, int32_t x, int32_t y) {
  if (!ebs_isKindOf(source, eim_ByteImage::staticClassId())) {
    throw ert_Error("rotate: only eim_ByteImage allowed as first argument");
  }
  rotateAbout(*this, static_cast<const eim_ByteImage&>(source), angle, x, y, Centre::kClamped);
  return *this;
}

eim_Image& eim_FloatImage::rotate(const eim_Image& source, float angle, int32_t x, int32_t y) {
  if (source.imageType() != eim_FLOAT_IMAGE) {
    throw ert_Error("rotate: only eim_FloatImage allowed as first argument");
  }
  rotateAbout(*this, static_cast<const eim_FloatImage&>(source), angle, x, y, Centre::kClamped);
  return *this;
}

ets_IntRect eim_ByteImage::rescale(const eim_Image& source, int32_t width, int32_t height) {
  return rescale(source, source.rect(), width, height);
}

ets_IntRect eim_ByteImage::rescale(const eim_Image& source, const ets_IntRect& section,
                                   int32_t width, int32_t height) {
  return rescaleSection(*this, workE, source, section, width, height);
}

ets_IntRect eim_FloatImage::rescale(const eim_Image& source, int32_t width, int32_t height) {
  return rescale(source, source.rect(), width, height);
}

ets_IntRect eim_FloatImage::rescale(const eim_Image& source, const ets_IntRect& section,
                                    int32_t width, int32_t height) {
  return rescaleSection(*this, workE, source, section, width, height);
}

eim_Image& eim_IntImage::rotate(const eim_Image& source, float angle, int32_t x, int32_t y) {
  if (source.imageType() != eim_INT_IMAGE) {
    throw ert_Error("rotate: only eim_IntImage allowed as first argument");
  }
  rotateAbout(*this, static_cast<const eim_IntImage&>(source), angle, x, y, Centre::kChecked);
  return *this;
}

eim_Image& eim_ShortImage::rotate(const eim_Image& source, float angle, int32_t x, int32_t y) {
  if (source.imageType() != eim_SHORT_IMAGE) {
    throw ert_Error("rotate: only eim_ShortImage allowed as first argument");
  }
  rotateAbout(*this, static_cast<const eim_ShortImage&>(source), angle, x, y, Centre::kChecked);
  return *this;
}

ets_IntRect eim_IntImage::rescale(const eim_Image& source, int32_t width, int32_t height) {
  return rescale(source, source.rect(), width, height);
}

ets_IntRect eim_IntImage::rescale(const eim_Image& source, const ets_IntRect& section,
                                  int32_t width, int32_t height) {
  // Integer images sample as the colour images do.
  return rescaleSection(*this, workE, source, section, width, height, Fraction::kOfNext);
}

ets_IntRect eim_ShortImage::rescale(const eim_Image& source, int32_t width, int32_t height) {
  return rescale(source, source.rect(), width, height);
}

ets_IntRect eim_ShortImage::rescale(const eim_Image& source, const ets_IntRect& section,
                                    int32_t width, int32_t height) {
  return rescaleSection(*this, workE, source, section, width, height);
}

}  // namespace pictor
