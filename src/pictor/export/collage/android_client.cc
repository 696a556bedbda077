#include "pictor/export/collage/android_client.h"

#include <algorithm>

#include "base/logging.h"
#include "base/numeric.h"
#include "pictor/image/buffer_util.h"

#undef LOG_SOURCE
#define LOG_SOURCE "editing/collage/android/output_image_for_android"

namespace kelvra_editing_collage {
namespace {

constexpr uint8_t kWhite = 255;

// Clamped to the image: a rectangle that reaches past it would read or write past its pixels.
int ToPixels(float fraction, int whole, int limit) {
  return std::clamp(base::SaturatingCast<int>(fraction * whole), 0, limit);
}

// A part of an image as an image of its own, which may have no pixels.
buffer_t PartOf(const buffer_t& image, const Rectangle<float>& part) {
  const int width = image.extent[0];
  const int height = image.extent[1];
  const int x = ToPixels(part.x_min, width, width - 1);
  const int y = ToPixels(part.y_min, height, height - 1);
  buffer_t view = image;
  view.host = pictor::ElementAt(image, x, y);
  view.extent[0] = ToPixels(part.Width(), width, width - x);
  view.extent[1] = ToPixels(part.Height(), height, height - y);
  return view;
}

bool IsEmpty(const buffer_t& image) { return image.extent[0] == 0 || image.extent[1] == 0; }

const buffer_t& CanvasOf(const OutputImage* image) {
  return static_cast<const OutputImageForAndroid*>(image)->buffer();
}

}  // namespace

bool OutputImageForAndroid::Init(int width, int height) {
  return canvas_.InitFromDimensions(width, height, 4, /*elem_size=*/1, /*row_alignment=*/1) &&
         pictor::FillBufferWithValue(canvas_.mutable_buffer(), kWhite, /*first_channel=*/0);
}

// Every picture is kept as red, green, blue and alpha, whatever its bitmap's format: a grey picture
// then draws as grey and has its faces found like any other, where its one channel copied into a
// cell of four would leave green, blue and alpha undefined.
CollagePhoto* CollageClientForAndroid::AddPicture(const buffer_t& image) {
  CollagePhoto& photo = pictures_.emplace_back();
  if (image.host != nullptr &&
      pictor::PackedChunkyRGBAPixelBytesFromPixelBytes(image, &photo.picture)) {
    photo.width = photo.picture.width();
    photo.height = photo.picture.height();
  }
  return &photo;
}

CollagePhotos CollageClientForAndroid::pictures() {
  CollagePhotos photos;
  for (CollagePhoto& photo : pictures_) photos.push_back(&photo);
  return photos;
}

CollagePhotos CollageClientForAndroid::pictures_with_pixels() {
  CollagePhotos photos;
  for (CollagePhoto& photo : pictures_) {
    if (photo.width > 0 && photo.height > 0) photos.push_back(&photo);
  }
  return photos;
}

OutputImage* CollageClientForAndroid::CreateOutputImage(int width, int height) {
  output_width_ = width;
  output_height_ = height;
  output_image_ = std::make_unique<OutputImageForAndroid>();
  return output_image_->Init(width, height) ? output_image_.get() : nullptr;
}

const uint8_t* CollageClientForAndroid::OutputPixels(OutputImage* image) {
  return CanvasOf(image).host;
}

void CollageClientForAndroid::DrawPhoto(int index, const Rectangle<float>& source,
                                        const Rectangle<float>& target, OutputImage* image) {
  const CollagePhoto& photo = pictures_[index];
  if (photo.width == 0) return;
  const buffer_t shown = PartOf(photo.picture.buffer(), source);
  const buffer_t cell = PartOf(CanvasOf(image), target);
  if (IsEmpty(shown) || IsEmpty(cell)) return;
  // Straight from the picture's area into the canvas's: the same pixels as by way of a copy of
  // each area, without the two copies. A resize that fails leaves the cell white, as a copy that
  // cannot be made would; the line says which picture is missing.
  if (!pictor::ResizeBilinear(shown, cell)) LOG(ERROR) << "Failed to draw picture " << index;
}

}  // namespace kelvra_editing_collage
