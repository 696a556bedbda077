// Finds the clusters of a set of weighted points by mean shift. All in pixels.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/support/vector2.h"

namespace video::stabilization {

struct SalientLocation {
  Vector2f position;
  float weight;
};

struct SalientMode {
  Vector2f position;
  float weight;

  // The ellipse of the cluster's spread: its semi-axes, and the major one's direction in [0, pi].
  Vector2f axes;
  float angle;
};

// The modes of at least `min_weight`, heaviest first. The band width is the sigma of the kernel.
std::vector<SalientMode> FindSaliencyModes(std::vector<SalientLocation> locations,
                                           Vector2f frame_size, float band_width, float min_weight);

}  // namespace video::stabilization
