// The two images of a render. Before each stage they swap roles: the stage reads the last result
// and writes the other image.
#pragma once

#include <memory>

#include "pictor/image/pixel_bytes.h"

namespace kelvra_editing_mobile {

// Every failure is logged.
class AutoEnhanceBufferManager {
 public:
  // Takes the image to render. False, leaving it with the caller, unless it is planar RGB.
  bool Init(std::unique_ptr<pictor::PixelBytes>&& image);

  // Makes the last result the input, and readies an output of the same or of the given size.
  bool Swap() { return SwapAndResize(current_->width(), current_->height()); }
  bool SwapAndResize(int width, int height);

  buffer_t* input() { return other_->mutable_buffer(); }
  buffer_t* output() { return current_->mutable_buffer(); }

  // Hands over the last result and frees the other image.
  void ReleaseOutput(std::unique_ptr<pictor::PixelBytes>* out);

  void Clear();

 private:
  std::unique_ptr<pictor::PixelBytes> current_;
  std::unique_ptr<pictor::PixelBytes> other_;
};

}  // namespace kelvra_editing_mobile
