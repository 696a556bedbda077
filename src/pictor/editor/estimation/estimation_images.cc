#include "pictor/editor/estimation/estimation_images.h"

#include <algorithm>

#include "base/logging.h"
#include "pictor/image/buffer_util.h"
#include "pictor/pipelines/color/color_conversion.h"

// Sizing and rescaling are the editor's utilities; the two estimation images are its own.
#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/util"

namespace kelvra_editing_mobile {
namespace {

constexpr int kMaxLowResSide = 800;

}  // namespace

bool ComputeThumbnailSize(int width, int height, int max_width, int max_height,
                          int* thumbnail_width, int* thumbnail_height) {
  if (width == 0 || height == 0) return false;
  if (thumbnail_width == nullptr || thumbnail_height == nullptr) return false;
  const auto scale_within = [](int max, int side) {
    return max == 0 ? 1.0f : static_cast<float>(max) / side;
  };
  const float scale =
      std::min({scale_within(max_height, height), 1.0f, scale_within(max_width, width)});
  *thumbnail_width = scale == 1 ? width : static_cast<int>(0.5f + width * scale);
  *thumbnail_height = scale == 1 ? height : static_cast<int>(0.5f + height * scale);
  if (*thumbnail_width == 0 || *thumbnail_height == 0) {
    LOG(ERROR) << "ComputeThumbnailSize computed dimension as zero.";
    return false;
  }
  return true;
}

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/auto_enhance"

bool ComputeLowResImage(const buffer_t& input, pictor::PixelBytes* out) {
  if (input.host == nullptr) {
    LOG(ERROR) << "Input image not initialized.";
    return false;
  }
  int width;
  int height;
  return ComputeThumbnailSize(input.extent[0], input.extent[1], kMaxLowResSide, kMaxLowResSide,
                              &width, &height) &&
         out->InitFromDimensions(width, height, 3) && pictor::ResizeBilinear(input, out->buffer());
}

bool ComputeYCbCrImage(const buffer_t& low_res, pictor::PixelBytes* out) {
  if (low_res.host == nullptr) {
    LOG(ERROR) << "ComputeYCbCrImage invalid low res image";
    return false;
  }
  if (!out->InitFromDimensions(low_res.extent[0], low_res.extent[1], 3)) {
    LOG(ERROR) << "ComputeYCbCrImage InitFromPixelBytes failed";
    return false;
  }
  buffer_t rgb = low_res;
  if (pictor::pipelines::rgb_to_ycbcr(&rgb, out->mutable_buffer()) != 0) {
    LOG(ERROR) << "ComputeYCbCrImage rgb_to_ycbcr failed";
    return false;
  }
  return true;
}

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/util"

bool ScaleFaceData(const pictor::EditListFaceData& source, int width, int height,
                   pictor::EditListFaceData* destination) {
  const bool at_size = source.image_width() == width && source.image_height() == height;
  if (source.compact_faces().empty() || at_size) {
    *destination = source;
    return true;
  }
  if (destination == &source) {
    LOG(ERROR) << "ScaleFaceData must use two different face data objects";
    return false;
  }
  destination->clear_faces();
  destination->clear_compact_faces();
  if (!pictor::ScaleFaces(source.compact_faces(), width, height,
                          destination->mutable_compact_faces())) {
    LOG(ERROR) << "ScaleFaces failed";
    return false;
  }
  destination->set_image_width(width);
  destination->set_image_height(height);
  return true;
}

}  // namespace kelvra_editing_mobile
