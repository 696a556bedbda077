// Reference graphs, faces placed by a known similarity, and photos for the pre-cue tests.
#pragma once

#include <cmath>
#include <cstdint>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor::vpt_test {

// Eyes 60 apart at ids 0 and 1, a nose in front and two mouth corners; the centre of the nodes is
// (0, 31, 4).
inline egp_SpatialGraph ReferenceGraph() {
  egp_SpatialGraph graph;
  graph.appendNode(0, {-30, 0, 0});
  graph.appendNode(1, {30, 0, 0});
  graph.appendNode(2, {0, 35, 10});
  graph.appendNode(3, {-20, 60, 5});
  graph.appendNode(4, {20, 60, 5});
  return graph;
}

// The reference scaled, turned in the image plane by `rollDegrees` and moved by (dx, dy), flat.
inline egp_SpatialGraph FaceGraph(float scale, double rollDegrees, float dx, float dy) {
  egp_SpatialGraph face = ReferenceGraph();
  const double roll = rollDegrees * M_PI / 180;
  for (egp_SpatialNode& node : face.nodes()) {
    const double x = node.posE.x * scale, y = node.posE.y * scale;
    node.posE = {static_cast<float>(std::cos(roll) * x - std::sin(roll) * y + dx),
                 static_cast<float>(std::sin(roll) * x + std::cos(roll) * y + dy), 0};
  }
  return face;
}

// A photo whose pixels are known from their position.
inline eim_ByteImage Photo(int32_t width, int32_t height) {
  eim_ByteImage photo(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      photo.at(x, y) = static_cast<uint8_t>((x * 7 + y * 13 + (x * y) % 17) % 256);
    }
  }
  return photo;
}

// A brightness ramp along x, for following the scale of a warp.
inline eim_ByteImage Ramp(int32_t width, int32_t height) {
  eim_ByteImage photo(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) photo.at(x, y) = static_cast<uint8_t>(x / 4);
  }
  return photo;
}

}  // namespace pictor::vpt_test
