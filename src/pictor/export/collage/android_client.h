// The collage client of the application: it owns copies of the pictures and a white canvas.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "pictor/export/collage/collage_creation.h"

namespace kelvra_editing_collage {

class OutputImageForAndroid final : public OutputImage {
 public:
  bool Init(int width, int height) override;

  const buffer_t& buffer() const { return canvas_.buffer(); }

 private:
  pictor::PixelBytes canvas_{pictor::PixelBytes::kChunky};
};

class CollageClientForAndroid final : public CollageClient {
 public:
  CollageClientForAndroid(int output_width, int output_height)
      : output_width_(output_width), output_height_(output_height) {}

  // Copies a picture of 1, 3 or 4 channels. One without pixels gives a record of 0 x 0.
  CollagePhoto* AddPicture(const buffer_t& image);
  CollagePhotos pictures();
  // Those that are not 0 x 0: the others have no faces to look for, and keep a white cell.
  CollagePhotos pictures_with_pixels();

  // Empty while nothing has failed.
  const std::string& error() const { return error_; }

  int NumPictures() const override { return pictures_.size(); }
  int OutputWidth() const override { return output_width_; }
  int OutputHeight() const override { return output_height_; }
  OutputImage* CreateOutputImage(int width, int height) override;
  const uint8_t* OutputPixels(OutputImage* image) override;
  void DrawPhoto(int index, const Rectangle<float>& source, const Rectangle<float>& target,
                 OutputImage* image) override;
  void SetError(const std::string& error) override { error_ = error; }

 private:
  int output_width_;
  int output_height_;
  std::unique_ptr<OutputImageForAndroid> output_image_;
  std::deque<CollagePhoto> pictures_;
  std::string error_;
};

}  // namespace kelvra_editing_collage
