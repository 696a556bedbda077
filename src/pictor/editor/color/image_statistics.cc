#include "pictor/editor/color/image_statistics.h"

#include <algorithm>
#include <numeric>

#include "base/logging.h"
#include "base/numeric.h"
#include "pictor/editor/color/color_math.h"
#include "pictor/image/pixel_bytes.h"
#include "pictor/pipelines/analysis/histograms.h"
#include "pictor/pipelines/color/color_conversion.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/color_light"

namespace kelvra_editing_mobile {
namespace {

namespace pipelines = pictor::pipelines;

// The share of skin pixels, least saturated first, that the skin's saturation leaves out.
constexpr float kPaleSkinShare = 0.65f;

bool Succeeded(const char* filter, int code) {
  LOG_IF(ERROR, code != 0) << "Halide filter " << filter << " failed with code " << code << ".";
  return code == 0;
}

bool CountSaturation(const char* filter_name, int (*filter)(buffer_t*, buffer_t*), buffer_t ycbcr,
                     Histogram* histogram) {
  pictor::PixelBytes saturation;
  if (!saturation.InitFromDimensions(ycbcr.extent[0], ycbcr.extent[1], 1)) return false;
  buffer_t counts = histogram->buffer();
  return Succeeded(filter_name, filter(&ycbcr, saturation.mutable_buffer())) &&
         Succeeded("single_channel_image_histogram",
                   pipelines::single_channel_image_histogram(
                       saturation.mutable_buffer(), ycbcr.extent[0], ycbcr.extent[1], &counts));
}

// The mean level, from 0 to 1, of the bins from `first` on; 0 when they are empty.
float MeanLevel(const int32_t* counts, int first) {
  int32_t total = 0;
  float sum = 0;
  for (int bin = first; bin < Histogram::kBins; ++bin) {
    total += counts[bin];
    sum += (bin * kByteToUnit) * counts[bin];
  }
  return total != 0 ? sum / total : 0;
}

// The bin at which the running count passes a share of the total, taken in float.
int BinAtShare(const int32_t* counts, float share) {
  const auto limit =
      static_cast<int32_t>(std::accumulate(counts, counts + Histogram::kBins, 0) * share);
  int bin = 0;
  for (int32_t running = 0; bin < Histogram::kBins; ++bin) {
    running += counts[bin];
    if (running > limit) break;
  }
  return bin;
}

// The mean chroma of the skin's most saturated part: the bins after the one at which the pale
// share is passed. When no skin lies after that bin (skin of one even chroma, or a most saturated
// bin that holds all the skin past the share), those bins are empty and the skin would measure as
// colourless, so the bin itself is taken.
float SaturatedSkinLevel(const int32_t* chroma_counts) {
  const int crossing = BinAtShare(chroma_counts, kPaleSkinShare);
  if (crossing >= Histogram::kBins - 1) return MeanLevel(chroma_counts, crossing);
  const bool above_is_empty =
      std::all_of(chroma_counts + crossing + 1, chroma_counts + Histogram::kBins,
                  [](int32_t count) { return count == 0; });
  return MeanLevel(chroma_counts, above_is_empty ? crossing : crossing + 1);
}

}  // namespace

bool ComputeImageStatistics(const buffer_t& ycbcr, ColorLightStatistics* out) {
  if (ycbcr.host == nullptr) {
    LOG(ERROR) << "Invalid ycbcr image.";
    return false;
  }
  ColorLightStatistics statistics;
  buffer_t image = ycbcr;
  buffer_t counts = statistics.ycbcr_histogram.buffer();
  if (!Succeeded("image_histogram",
                 pipelines::image_histogram(&image, image.extent[0], image.extent[1], &counts)) ||
      !CountSaturation("saturation_from_ycbcr", pipelines::saturation_from_ycbcr, ycbcr,
                       &statistics.saturation_histogram) ||
      !CountSaturation("shadows_saturation_from_ycbcr", pipelines::shadows_saturation_from_ycbcr,
                       ycbcr, &statistics.shadows_saturation_histogram)) {
    return false;
  }
  *out = std::move(statistics);
  return true;
}

// The skin statistics serve the smart sliders, and log as they do.
#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/research/auto_balance/color_smart_sliders_util"

bool ComputeSkinToneStatistics(const buffer_t& ycbcr, const pictor::FaceList& faces,
                               float* skin_saturation, float* skin_luma) {
  *skin_saturation = 0;
  *skin_luma = 0;
  buffer_t image = ycbcr;
  int faces_with_skin = 0;
  for (const pictor::CompactFaceParams& face : faces) {
    const auto& from = face.detection_bounding_box().top_left();
    const auto& to = face.detection_bounding_box().bottom_right();
    Histogram histogram(2);
    buffer_t counts = histogram.buffer();
    if (pipelines::skin_tone_histogram(&image, from.x(), from.y(),
                                       base::WrappingSub(to.x(), from.x()),
                                       base::WrappingSub(to.y(), from.y()), &counts) != 0) {
      LOG(ERROR) << "skin_tone_histogram failed";
      return false;
    }
    // A face without a pixel of skin colour, as every face of a grey photo is, tells nothing of its
    // skin: counted, it would be black skin, and the photo would be brightened for it.
    if (std::accumulate(histogram.row(0), histogram.row(0) + Histogram::kBins, 0) == 0) continue;
    *skin_luma += MeanLevel(histogram.row(0), 0);
    *skin_saturation += SaturatedSkinLevel(histogram.row(1));
    ++faces_with_skin;
  }
  if (faces_with_skin == 0) return false;
  *skin_saturation /= faces_with_skin;
  *skin_luma /= faces_with_skin;
  return true;
}

}  // namespace kelvra_editing_mobile
