#include "pictor/face_toolkit/vde/image_trafos.h"

#include <cmath>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(vde_ImageTrafo);
EBS_DEFINE_CLASS(vde_DownscaleImageTrafo);

namespace {

constexpr const char* kDownscale =
    "void vde_DownscaleImageTrafo::process( const eim_Image& inImageA, const egp_SpatialGraph& "
    "inGraphA, eim_Image& outImageA, egp_SpatialGraph& outGraphA ) const";

// Pixels of `channels` interleaved bytes, row by row.
struct Pixels {
  const uint8_t* data;
  int32_t width;
  int32_t channels;
  uint8_t at(int32_t x, int32_t y, int32_t channel) const {
    return data[(int64_t{y} * width + x) * channels + channel];
  }
};

// Writes the reduced region, width x height pixels, and returns the number of bytes written.
int64_t reduce(const Pixels& in, const ets_IntRect& region, int32_t factor, int32_t width,
               int32_t height, uint8_t* out) {
  int64_t written = 0;
  // The block's area in double: a factor beyond 46340 would overflow it in int32.
  const float inverseArea = static_cast<float>(1.0 / (static_cast<double>(factor) * factor));
  // A block of more than 2^31 / 255 pixels (a factor beyond 2901) would overflow a 32-bit sum.
  std::vector<int64_t> sums(static_cast<size_t>(width) * in.channels);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t top = region.y1() + y * factor;
    if (factor <= 2) {
      for (int32_t x = 0; x < width; ++x) {
        const int32_t left = region.x1() + x * factor;
        for (int32_t c = 0; c < in.channels; ++c) {
          if (factor == 1) {
            out[written++] = in.at(left, top, c);
          } else {
            const int32_t sum = in.at(left, top, c) + in.at(left + 1, top, c) +
                                in.at(left, top + 1, c) + in.at(left + 1, top + 1, c);
            out[written++] = static_cast<uint8_t>((sum + 2) >> 2);
          }
        }
      }
      continue;
    }
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t row = top; row < top + factor; ++row) {
      for (int32_t x = 0; x < width; ++x) {
        const int32_t left = region.x1() + x * factor;
        for (int32_t column = left; column < left + factor; ++column) {
          for (int32_t c = 0; c < in.channels; ++c)
            sums[x * in.channels + c] += in.at(column, row, c);
        }
      }
    }
    for (const int64_t sum : sums) {
      out[written++] = static_cast<uint8_t>(lrintf(static_cast<float>(sum) * inverseArea));
    }
  }
  return written;
}

}  // namespace

void vde_ImageTrafo::describe(ebs_Schema<Self>&) {}

void vde_ImageTrafo::process(const eim_Image&, const egp_SpatialGraph&, eim_Image&) const {
  throw ert_Error("%s:\nfunction is not implemented in %s",
                  "void vde_ImageTrafo::process( const eim_Image& inImageA, const "
                  "egp_SpatialGraph& inGraphA, eim_Image& outImageA ) const",
                  className());
}

void vde_ImageTrafo::process(const eim_Image&, const egp_SpatialGraph&, eim_Image&,
                             egp_SpatialGraph&) const {
  throw ert_Error("%s:\nfunction is not implemented in %s",
                  "void vde_ImageTrafo::process( const eim_Image& inImageA, const "
                  "egp_SpatialGraph& inGraphA, eim_Image& outImageA, egp_SpatialGraph& outGraphA ) "
                  "const",
                  className());
}

void vde_DownscaleImageTrafo::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("region = ", &Self::regionE);
  s.field("factor = ", &Self::factorE);
}

bool vde_DownscaleImageTrafo::canProcess(const ebs_ClassId& inClass,
                                         const ebs_ClassId& outClass) const {
  const auto both = [&](const ebs_ClassId& kind) {
    return inClass.isDerivedFrom(kind) && outClass.isDerivedFrom(kind);
  };
  return both(eim_ByteImage::staticClassId()) || both(eim_RGBByteImage::staticClassId());
}

void vde_DownscaleImageTrafo::process(const eim_Image& in, const egp_SpatialGraph& inGraph,
                                      eim_Image& out) const {
  egp_SpatialGraph scratch;
  process(in, inGraph, out, scratch);
}

void vde_DownscaleImageTrafo::process(const eim_Image& in, const egp_SpatialGraph& inGraph,
                                      eim_Image& out, egp_SpatialGraph& outGraph) const {
  const int32_t factor = factorE;
  if (factor <= 0) throw ert_Error("%s:\nfactorE (%i) must be larger 0", kDownscale, factor);
  ets_IntRect region = in.rect();
  if (int64_t{regionE.width()} * regionE.height() > 0) region = region.intersection(regionE);
  const int32_t width = region.width() / factor;
  const int32_t height = region.height() / factor;

  int64_t written = 0;
  int64_t expected = 0;
  const auto* grey = ebs_cast<eim_ByteImage>(&in);
  auto* greyOut = ebs_cast<eim_ByteImage>(&out);
  const auto* colour = ebs_cast<eim_RGBByteImage>(&in);
  auto* colourOut = ebs_cast<eim_RGBByteImage>(&out);
  if (grey && greyOut) {
    greyOut->size(width, height);
    expected = greyOut->size();
    written =
        reduce({grey->data(), grey->width(), 1}, region, factor, width, height, greyOut->data());
  } else if (colour && colourOut) {
    colourOut->size(width, height);
    expected = int64_t{colourOut->size()} * 3;
    // Three bytes a pixel, reduced channel by channel.
    written = reduce({reinterpret_cast<const uint8_t*>(colour->data()), colour->width(), 3}, region,
                     factor, width, height, reinterpret_cast<uint8_t*>(colourOut->data()));
  } else {
    throw ert_Error("%s:\ncannot handle image formats (%s) --> (%s)", kDownscale, in.className(),
                    out.className());
  }
  if (written != expected) throw ert_Error("%s:\ndestination size mismatch", kDownscale);

  outGraph = inGraph;
  outGraph.translate2D({-float(region.x1()), -float(region.y1())});
  outGraph.scale(static_cast<float>(1.0 / factor), {}, outGraph);
}

}  // namespace pictor
