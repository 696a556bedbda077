#include "pictor/editor/looks.h"

#include <algorithm>

#include "pictor/editor/failure.h"
#include "pictor/image/buffer_util.h"
#include "pictor/pipelines/color/lookup_3d.h"

// The look thumbnails are the edit processor's, and its lines say so.
#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/edit_processor"

namespace kelvra_editing_mobile {
namespace {

using pictor::PixelBytes;

buffer_t CenterSquare(buffer_t image) {
  const int side = std::min(image.extent[0], image.extent[1]);
  image.host = pictor::ElementAt(image, (image.extent[0] - side) / 2, (image.extent[1] - side) / 2);
  image.extent[0] = side;
  image.extent[1] = side;
  return image;
}

}  // namespace

bool HoldsLook(const LookDefinitions* looks, int look) {
  return look == 0 || (looks != nullptr && look > 0 && look < static_cast<int>(looks->size()));
}

bool RenderLook(buffer_t input, const LookDefinitions& looks, int index, float intensity,
                buffer_t* output) {
  buffer_t table = looks[index].table->buffer();
  return pictor::pipelines::apply_two_3d_lookup_planar(&input, &table, intensity,
                                                       index >= kFirstGrayscaleLook, output) == 0;
}

bool RenderLookThumbnails(const buffer_t& input, const LookDefinitions& looks, int size,
                          std::vector<LookThumbnail>* out) {
  PixelBytes square;
  if (!square.InitFromDimensions(size, size, 3)) {
    return FAIL_WITH("GetLookThumbnails resized_original InitFromDimensions failed");
  }
  if (!pictor::ResizeBilinear(CenterSquare(input), square.buffer())) {
    return FAIL_WITH("GetLookThumbnails resized_input ResizeBilinear failed");
  }
  out->resize(looks.size());
  for (int i = 0; i < static_cast<int>(looks.size()); ++i) {
    PixelBytes graded;
    if (!graded.InitFromPixelBytes(square, /*copy=*/false)) {
      return FAIL_WITH("GetLookThumbnails output InitFromPixelBytes failed");
    }
    if (!RenderLook(square.buffer(), looks, i, /*intensity=*/1, graded.mutable_buffer())) {
      return FAIL_WITH("GetLookThumbnails apply_two_3d_lookup_planar failed");
    }
    auto rgba = std::make_unique<PixelBytes>(PixelBytes::kChunky);
    if (!PackedChunkyRGBAPixelBytesFromPixelBytes(graded.buffer(), rgba.get())) {
      return FAIL_WITH("GetLookThumbnails InitFromBuffer failed");
    }
    (*out)[i] = {std::move(rgba), looks[i].label};
  }
  return true;
}

}  // namespace kelvra_editing_mobile
