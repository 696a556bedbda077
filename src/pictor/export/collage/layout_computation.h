// Decides which cell each picture gets and which part of it shows there, keeping its faces in view.
#pragma once

#include <vector>

#include "pictor/export/collage/collage_photo.h"

namespace kelvra_editing_collage {

struct PhotoPlacement {
  struct Vector {
    float x = 0;
    float y = 0;
  };

  Rectangle<float> source;  // The part to show, in fractions of the picture.

  // The cell, in fractions of the canvas and measured from the canvas's centre.
  Vector half_size;
  Vector center;
};

// One placement a picture, in their order, for a canvas of that many pixels. The arrangement of
// cells follows the picture with the most faces: upright cells for an upright region (in pixels),
// wide ones for a wide region. Each picture keeps the shape of its pixels: its crop has
// the shape of its cell on that canvas, centred on its faces. False unless there are 2 to 9
// pictures.
bool MixLayoutComputation(const CollagePhotos& photos, int canvas_width, int canvas_height,
                          std::vector<PhotoPlacement>* placements);

// For each picture, the region around its face rectangles (in pixels), or all of it when it has
// none. A region is in fractions of the picture and may reach beyond it. `regions` must already
// have one entry a picture.
void ComputeRegionsOfInterest(const CollagePhotos& photos,
                              const std::vector<std::vector<Rectangle<float>>>& faces,
                              std::vector<Rectangle<float>>* regions);

// The placement's cell, measured from the canvas's corner.
Rectangle<float> TargetRectangle(const PhotoPlacement& placement);

}  // namespace kelvra_editing_collage
