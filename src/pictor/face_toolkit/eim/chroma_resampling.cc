// Halving and doubling of luma and chroma planes, and the change of a luma/chroma image's chroma
// resolution. All arithmetic is on non-negative integers; divisions are truncating shifts.
#include <vector>

#include "pictor/face_toolkit/eim/pixel_channels.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"

namespace pictor {
namespace {

using eim_pixels::Channels;
using eim_pixels::eachChannel;

[[noreturn]] void undefinedType(const char* signature) {
  throw ert_Error("%s: undefined UV sample type", signature);
}

// A plane as rows of pixels, with a size; the images and temporaries share it.
template <class Pixel>
struct Plane {
  std::vector<Pixel> pixels;
  int32_t width = 0;
  int32_t height = 0;

  Pixel& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Pixel& at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

template <class Image>
Plane<typename Image::PixelType> planeOf(const Image& image) {
  return {{image.data(), image.data() + image.size()}, image.width(), image.height()};
}

template <class Image>
void store(const Plane<typename Image::PixelType>& plane, Image& image) {
  image.size(plane.width, plane.height);
  std::copy(plane.pixels.begin(), plane.pixels.end(), image.data());
}

// Fast halving: means of 2 x 2 blocks, of pairs along an odd edge, the odd corner as it is.
template <class Pixel>
Plane<Pixel> halveFast(const Plane<Pixel>& s) {
  using C = Channels<Pixel>;
  Plane<Pixel> d{{}, (s.width + 1) / 2, (s.height + 1) / 2};
  d.pixels.resize(static_cast<size_t>(d.width) * d.height);
  for (int32_t y = 0; y < d.height; ++y) {
    const int32_t y0 = 2 * y;
    const int32_t y1 = std::min(y0 + 1, s.height - 1);
    for (int32_t x = 0; x < d.width; ++x) {
      const int32_t x0 = 2 * x;
      const int32_t x1 = std::min(x0 + 1, s.width - 1);
      const int32_t count = (x1 > x0 ? 2 : 1) * (y1 > y0 ? 2 : 1);
      d.at(x, y) = eachChannel<Pixel>([&](int c) {
        uint32_t sum = C::get(s.at(x0, y0), c);
        if (x1 > x0) sum += C::get(s.at(x1, y0), c);
        if (y1 > y0) sum += C::get(s.at(x0, y1), c);
        if (x1 > x0 && y1 > y0) sum += C::get(s.at(x1, y1), c);
        return count == 4 ? sum >> 2 : count == 2 ? sum >> 1 : sum;
      });
    }
  }
  return d;
}

// Smooth halving along one line of n samples got by at(i): the 1-2-1 filter on odd positions.
template <class Get>
uint32_t smoothHalf(int32_t i, int32_t n, Get at) {
  const int32_t half = (n + 1) / 2;
  if (i < half - 1) return (at(2 * i) + 2 * at(2 * i + 1) + at(2 * i + 2)) >> 2;
  if (n % 2 != 0) return at(n - 1);
  const uint32_t a = at(n - 2);
  const uint32_t b = at(n - 1);
  return (a + (a >> 1) + 2 * b + (b >> 1)) >> 2;
}

template <class Pixel>
Plane<Pixel> halveSmooth(const Plane<Pixel>& s) {
  using C = Channels<Pixel>;
  Plane<Pixel> across{{}, (s.width + 1) / 2, s.height};
  across.pixels.resize(static_cast<size_t>(across.width) * across.height);
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < across.width; ++x) {
      across.at(x, y) = eachChannel<Pixel>([&](int c) {
        return smoothHalf(x, s.width, [&](int32_t i) { return C::get(s.at(i, y), c); });
      });
    }
  }
  Plane<Pixel> d{{}, across.width, (s.height + 1) / 2};
  d.pixels.resize(static_cast<size_t>(d.width) * d.height);
  for (int32_t y = 0; y < d.height; ++y) {
    for (int32_t x = 0; x < d.width; ++x) {
      d.at(x, y) = eachChannel<Pixel>([&](int c) {
        return smoothHalf(y, s.height, [&](int32_t i) { return C::get(across.at(x, i), c); });
      });
    }
  }
  return d;
}

// Smooth doubling along one line: index 0 and 2k + 1 take sample k, index 2k the mean of k - 1
// and k.
template <class Get>
uint32_t smoothDouble(int32_t i, Get at) {
  if (i == 0) return at(0);
  if (i % 2 != 0) return at(i / 2);
  return (at(i / 2 - 1) + at(i / 2)) >> 1;
}

Plane<ebs_UVByte> doubleFast(const Plane<ebs_UVByte>& s) {
  Plane<ebs_UVByte> d{{}, 2 * s.width, 2 * s.height};
  d.pixels.resize(static_cast<size_t>(d.width) * d.height);
  for (int32_t y = 0; y < d.height; ++y) {
    for (int32_t x = 0; x < d.width; ++x) d.at(x, y) = s.at(x >> 1, y >> 1);
  }
  return d;
}

Plane<ebs_UVByte> doubleSmooth(const Plane<ebs_UVByte>& s) {
  using C = Channels<ebs_UVByte>;
  Plane<ebs_UVByte> down{{}, s.width, 2 * s.height};
  down.pixels.resize(static_cast<size_t>(down.width) * down.height);
  for (int32_t y = 0; y < down.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) {
      down.at(x, y) = eachChannel<ebs_UVByte>(
          [&](int c) { return smoothDouble(y, [&](int32_t i) { return C::get(s.at(x, i), c); }); });
    }
  }
  Plane<ebs_UVByte> d{{}, 2 * s.width, down.height};
  d.pixels.resize(static_cast<size_t>(d.width) * d.height);
  for (int32_t y = 0; y < d.height; ++y) {
    for (int32_t x = 0; x < d.width; ++x) {
      d.at(x, y) = eachChannel<ebs_UVByte>([&](int c) {
        return smoothDouble(x, [&](int32_t i) { return C::get(down.at(i, y), c); });
      });
    }
  }
  return d;
}

template <class Pixel>
Plane<Pixel> halved(const Plane<Pixel>& plane, eim_YuvSampleType type, const char* signature) {
  if (type == eim_UV_SAMPLE_FAST) return halveFast(plane);
  if (type == eim_UV_SAMPLE_SMOOTH) return halveSmooth(plane);
  undefinedType(signature);
}

Plane<ebs_UVByte> doubled(const Plane<ebs_UVByte>& plane, eim_YuvSampleType type,
                          const char* signature) {
  if (type == eim_UV_SAMPLE_FAST) return doubleFast(plane);
  if (type == eim_UV_SAMPLE_SMOOTH) return doubleSmooth(plane);
  undefinedType(signature);
}

// n steps of `step`, the first and the last with the given type and those between fast.
template <class Step>
Plane<ebs_UVByte> chain(Plane<ebs_UVByte> plane, int32_t n, eim_YuvSampleType type, Step step) {
  for (int32_t i = 0; i < n; ++i) {
    plane = step(plane, i == 0 || i == n - 1 ? type : eim_UV_SAMPLE_FAST);
  }
  return plane;
}

constexpr const char* kRatioSignature =
    "eim_SegmLCByteImage::log2SizeRatio( int32, const eim_YuvSampleType& )";
constexpr const char* kHalvingSignature =
    "eim_SegmLCByteImage::downsampleBy2( const eim_UVByteImage&, eim_UVByteImage&, const "
    "eim_YuvSampleType& )";
constexpr const char* kDoublingSignature =
    "eim_SegmLCByteImage::upsampleBy2( const eim_UVByteImage&, eim_UVByteImage&, const "
    "eim_YuvSampleType& )";

}  // namespace

void eim_SegmLCByteImage::downsampleBy2(const eim_ByteImage& source, eim_ByteImage& target,
                                        eim_YuvSampleType sampleType) {
  constexpr const char* kSignature =
      "eim_SegmLCByteImage::downsampleBy2( const eim_ByteImage&, eim_ByteImage&, const "
      "eim_YuvSampleType& )";
  if (sampleType == eim_UV_SAMPLE_FAST && &source == &target) {
    throw ert_Error("%s: dst and src image are identical", kSignature);
  }
  store(halved(planeOf(source), sampleType, kSignature), target);
}

void eim_SegmLCByteImage::downsampleBy2(const eim_UVByteImage& source, eim_UVByteImage& target,
                                        eim_YuvSampleType sampleType) {
  constexpr const char* kSignature = kHalvingSignature;
  if (sampleType == eim_UV_SAMPLE_FAST && &source == &target) {
    throw ert_Error("%s: dst and src image are identical", kSignature);
  }
  store(halved(planeOf(source), sampleType, kSignature), target);
}

void eim_SegmLCByteImage::upsampleBy2(const eim_UVByteImage& source, eim_UVByteImage& target,
                                      eim_YuvSampleType sampleType) {
  constexpr const char* kSignature = kDoublingSignature;
  if (sampleType == eim_UV_SAMPLE_FAST && &source == &target) {
    throw ert_Error("%s: dst and src image are identical", kSignature);
  }
  store(doubled(planeOf(source), sampleType, kSignature), target);
}

void eim_SegmLCByteImage::log2SizeRatio(int32_t ratio, eim_YuvSampleType sampleType) {
  if (lumaE->size() == 0 || chromaE->size() == 0) {
    log2SizeRatioE = ratio;
    return;
  }
  determineLog2SizeRatio();
  if (ratio < 0) {
    throw ert_Error("eim_SegmLCByteImage::log2SizeRatio( int32 ): log2( size ratio ) must be >= 0");
  }
  if (ratio == log2SizeRatioE) return;
  const int32_t old = log2SizeRatioE;
  const int32_t n = ratio > old ? ratio - old : old - ratio;
  const bool exact = uvOffsetXE == 0 && uvOffsetYE == 0 && (chromaE->width() << old) == width() &&
                     (chromaE->height() << old) == height();
  // The type is refused before the ratio is changed: set first, the image would claim a ratio
  // that its untouched chroma plane does not have.
  if (sampleType != eim_UV_SAMPLE_FAST && sampleType != eim_UV_SAMPLE_SMOOTH) {
    // A single step is taken here; a chain meets the type first in the plane routine.
    const bool single = n == 1 && (ratio > old || exact);
    undefinedType(single ? kRatioSignature : ratio > old ? kHalvingSignature : kDoublingSignature);
  }
  if (ratio > old) {
    const Plane<ebs_UVByte> plane =
        chain(planeOf(*chromaE), n, sampleType,
              [](const auto& p, eim_YuvSampleType t) { return halved(p, t, kRatioSignature); });
    log2SizeRatioE = ratio;
    store(plane, *chromaE);
    if (plane.width != uvWidth() || plane.height != uvHeight()) {
      throw ert_Error(
          "eim_SegmLCByteImage::log2SizeRatio( int32 ): downsampled uv image size %dx%d is "
          "different from %dx%d : something is wrong ",
          plane.width, plane.height, uvWidth(), uvHeight());
    }
    return;
  }
  // A plane that covers the luma plane exactly doubles through the chain; a shifted one doubles
  // with the given type at every step and is then cut to the new grid.
  Plane<ebs_UVByte> plane = planeOf(*chromaE);
  if (exact) {
    plane = chain(std::move(plane), n, sampleType, [](const auto& p, eim_YuvSampleType t) {
      return doubled(p, t, kRatioSignature);
    });
  } else {
    for (int32_t i = 0; i < n; ++i) plane = doubled(plane, sampleType, kRatioSignature);
  }
  const int32_t targetWidth = chromaE->width() << n;
  const int32_t targetHeight = chromaE->height() << n;
  if (plane.width != targetWidth || plane.height != targetHeight) {
    throw ert_Error(
        "eim_SegmLCByteImage::log2SizeRatio( int32 ): upsampled uv image size %dx%d is different "
        "from %dx%d : something is wrong ",
        plane.width, plane.height, targetWidth, targetHeight);
  }
  log2SizeRatioE = ratio;
  if (exact) {
    store(plane, *chromaE);
    return;
  }
  // The finer grid starts at the chroma pixel that holds the old offset. Reads are held inside the
  // doubled plane: a chroma plane smaller than the planes' rule asks would be read past its end.
  const int32_t unit = 1 << ratio;
  const int32_t startX = uvOffsetXE >> ratio;
  const int32_t startY = uvOffsetYE >> ratio;
  uvOffsetXE %= unit;
  uvOffsetYE %= unit;
  chromaE->size(uvWidth(), uvHeight());
  for (int32_t y = 0; y < chromaE->height(); ++y) {
    for (int32_t x = 0; x < chromaE->width(); ++x) {
      chromaE->at(x, y) =
          plane.at(std::min(startX + x, plane.width - 1), std::min(startY + y, plane.height - 1));
    }
  }
}

void eim_SegmLCByteImage::downsampleBy2(const eim_SegmLCByteImage& source,
                                        eim_YuvSampleType sampleType) {
  if (sampleType != eim_UV_SAMPLE_FAST && sampleType != eim_UV_SAMPLE_SMOOTH) {
    undefinedType(
        "eim_SegmLCByteImage::downsampleBy2( const eim_SegmLCByteImage&, const eim_YuvSampleType& "
        ")");
  }
  if (source.uvOffsetXE == 0 && source.uvOffsetYE == 0) {
    // The plane routines refuse to halve a plane onto itself with the fast type.
    log2SizeRatioE = source.log2SizeRatioE;
    uvOffsetXE = uvOffsetYE = 0;
    downsampleBy2(*source.lumaE, *lumaE, sampleType);
    downsampleBy2(*source.chromaE, *chromaE, sampleType);
    return;
  }
  // Shifted chroma is brought to the luma grid first, halved with it, and brought back.
  eim_SegmLCByteImage aligned(source);
  aligned.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
  // An image without luma or chroma pixels keeps its offsets through that, and would come back
  // here without end; it has no grid to keep.
  aligned.uvOffsetXE = aligned.uvOffsetYE = 0;
  downsampleBy2(aligned, sampleType);
  log2SizeRatio(source.log2SizeRatioE, eim_UV_SAMPLE_FAST);
}

void eim_SegmLCByteImage::determineLog2SizeRatio() {
  const int32_t w = chromaE->width();
  const int32_t h = chromaE->height();
  if ((width() != 0 && w <= 0) || (height() != 0 && h <= 0)) {
    throw ert_Error(
        "void eim_SegmLCByteImage::determineLog2SizeRatio(): Y image size %dx%d / UV image size "
        "%dx%d is inconsistent",
        width(), height(), w, h);
  }
  const auto smallest = [](int64_t chroma, int64_t needed) {
    int32_t k = 0;
    while (chroma > 0 && (chroma << k) < needed) ++k;
    return k;
  };
  log2SizeRatioE = std::max(smallest(w, int64_t{uvOffsetXE} + width()),
                            smallest(h, int64_t{uvOffsetYE} + height()));
}

}  // namespace pictor
