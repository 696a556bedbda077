// One picture of a collage, and the rectangles that place it.
#pragma once

#include <limits>
#include <vector>

#include "pictor/image/pixel_bytes.h"
#include "pictor/schemas/edit_list.pb.h"

namespace kelvra_editing_collage {

// Starts empty.
template <typename T>
struct Rectangle {
  T Width() const { return x_max - x_min; }
  T Height() const { return y_max - y_min; }

  T x_min = std::numeric_limits<T>::max();
  T y_min = std::numeric_limits<T>::max();
  T x_max = std::numeric_limits<T>::lowest();
  T y_max = std::numeric_limits<T>::lowest();
};

struct CollagePhoto {
  // 0 x 0 when the picture could not be read.
  int width = 0;
  int height = 0;
  pictor::PixelBytes picture{pictor::PixelBytes::kChunky};
  kelvra_editing_filters::EditListFaceData face_data;  // In the picture's own pixels.
};

using CollagePhotos = std::vector<CollagePhoto*>;

}  // namespace kelvra_editing_collage
