#include "pictor/editor/render/buffer_manager.h"

#include "pictor/editor/failure.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/auto_enhance_buffer_manager"

namespace kelvra_editing_mobile {

using pictor::PixelBytes;

bool AutoEnhanceBufferManager::Init(std::unique_ptr<PixelBytes>&& image) {
  Clear();
  if (image == nullptr) return FAIL_WITH("AutoEnhanceBufferManager: input must be a valid image.");
  if (image->channels() != 3) return FAIL_WITH("AutoEnhanceBufferManager: input must have 3.");
  if (image->layout() != PixelBytes::kPlanar) {
    return FAIL_WITH("AutoEnhanceBufferManager: input must be planar format.");
  }
  current_ = std::move(image);
  other_ = std::make_unique<PixelBytes>();
  return true;
}

bool AutoEnhanceBufferManager::SwapAndResize(int width, int height) {
  if (width <= 0 || height <= 0) return FAIL_WITH("AutoEnhanceBufferManager invalid resize");
  std::swap(current_, other_);

  const int channels = other_->channels();
  // The scratch image starts with one channel: a stage must never write three into it, not even
  // on a photo of one pixel, which fits it already.
  if (current_->channels() == channels && current_->width() >= width &&
      current_->height() >= height) {
    // A smaller output is the top left of the storage that is there.
    output()->extent[0] = width;
    output()->extent[1] = height;
    return true;
  }
  return current_->InitFromDimensions(width, height, channels) ||
         FAIL_WITH("AutoEnhanceBufferManager error resizing output image");
}

void AutoEnhanceBufferManager::ReleaseOutput(std::unique_ptr<PixelBytes>* out) {
  *out = std::move(current_);
  Clear();
}

void AutoEnhanceBufferManager::Clear() {
  current_.reset();
  other_.reset();
}

}  // namespace kelvra_editing_mobile
