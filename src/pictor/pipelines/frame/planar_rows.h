// Row access for the pipelines that work pixel by pixel on three planes.
#pragma once

#include "pictor/pipelines/frame/view.h"

namespace pictor::pipelines {

// Planes 0, 1 and 2 of one row, from column x on. The image's rows must be dense.
template <class T>
std::array<T*, 3> PlanarRows(const View<T>& image, int x, int y) {
  return {image.at(x, y, 0), image.at(x, y, 1), image.at(x, y, 2)};
}

}  // namespace pictor::pipelines
