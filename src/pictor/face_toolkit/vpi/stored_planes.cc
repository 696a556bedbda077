#include "pictor/face_toolkit/vpi/stored_planes.h"

#include <cmath>

#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/vpi/block_codec.h"

namespace pictor {

namespace {

// Chroma is resampled by interpolation, reduced first when it shrinks by more than this.
constexpr float kWarpScaleThreshold = 3.0f;

}  // namespace

vpi_Planes vpi_planesOf(const eim_Image& image, bool allowColour, const char* signature) {
  vpi_Planes planes;
  if (const auto* grey = ebs_cast<eim_ByteImage>(&image)) {
    planes.grey = grey;
  } else if (const auto* lc = ebs_cast<eim_SegmLCByteImage>(&image)) {
    planes.grey = &lc->yImage();
    if (!allowColour) return planes;
    planes.chroma = &lc->uvImage();
    if (planes.chroma->width() != planes.grey->width() ||
        planes.chroma->height() != planes.grey->height()) {
      throw ert_Error("%s:\nLuminance and crominance images differ in size.", signature);
    }
    if (lc->uvOffsetX() != 0 || lc->uvOffsetY() != 0) {
      throw ert_Error("%s:\nOffset between luminance and crominance image.", signature);
    }
  }
  return planes;
}

// A scale of 0 or below, or NaN, would shrink the chroma to nothing and have the reader stretch
// it back by an infinite or negative factor.
void vpi_checkChromaScale(float scale, const char* signature) {
  if (!(scale > 0)) throw ert_Error("%s:\nuv scale %g is not positive", signature, scale);
}

void vpi_checkGreySize(const vpi_ImageSize& grey, int32_t width, int32_t height,
                       const char* signature) {
  if (grey.width != width || grey.height != height) {
    throw ert_Error("%s:\nsize %i x %i differs from the grey plane's %i x %i", signature, width,
                    height, grey.width, grey.height);
  }
}

float vpi_contrastFactor(const eim_ByteImage& grey, int32_t radius, float referenceContrast) {
  if (!(referenceContrast > 0)) return 1.0f;
  const int64_t width = grey.width();
  const int64_t height = grey.height();
  // A picture without rows has no aspect to divide by, nor any pixel inside the ellipse: its
  // factor is that of an ellipse that holds none.
  if (height == 0) return 0.0f;
  // The ellipse of the codec's block shift, taken per pixel: doubled offsets from the centre, the
  // vertical one stretched to the width.
  const int64_t aspect = width * 256 / height;
  const int64_t radius2 = vpi_ellipseRadius2(width, radius);
  int64_t count = 0, sum = 0, squares = 0;
  for (int64_t y = 0; y < height; ++y) {
    const int64_t gy = ((2 * y - height) * aspect + 128) >> 8;
    const uint8_t* row = grey.row(static_cast<int32_t>(y));
    for (int64_t x = 0; x < width; ++x) {
      const int64_t gx = 2 * x - width;
      if (gx * gx >= radius2 - gy * gy) continue;
      ++count;
      sum += row[x];
      squares += row[x] * row[x];
    }
  }
  if (count == 0) return 0.0f;
  const float mean = static_cast<float>(sum) / static_cast<float>(count);
  const float meanSquare = static_cast<float>(squares) / static_cast<float>(count);
  const float variance = std::max(0.0f, meanSquare - mean * mean);
  return std::sqrt(variance) / referenceContrast;
}

void vpi_scaleChroma(const eim_UVByteImage& source, float scale, int32_t width, int32_t height,
                     eim_UVByteImage& target) {
  const ets_Float2DAlt scaling({}, ets_Float2DMat::scaling(scale));
  eim_filterWarp(target, source, scaling, width, height, kWarpScaleThreshold, true);
}

void vpi_writeSummedRecord(esm_OutStream& out, const std::string& payload) {
  uint32_t sum = 0;
  for (const char byte : payload) sum += static_cast<uint8_t>(byte);
  out << static_cast<int32_t>(payload.size());
  out.writeBytes(payload.data(), static_cast<int64_t>(payload.size()));
  out << sum;
}

std::string vpi_readSummedRecord(esm_InStream& in, const char* signature) {
  const int32_t length = in.readCount();
  std::string payload(static_cast<size_t>(length), '\0');
  in.readBytes(payload.data(), length);
  uint32_t sum = 0;
  for (const char byte : payload) sum += static_cast<uint8_t>(byte);
  if (in.value<uint32_t>() != sum) throw ert_Error("%s:\nchecksum test failed", signature);
  return payload;
}

int32_t vpi_binaryLength(const ebs_Object& object) {
  esm_OutMemStream out(esm_IO_BINARY);
  out << object;
  return static_cast<int32_t>(out.bytes().size());
}

}  // namespace pictor
