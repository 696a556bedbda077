// Meshes and models that the topology tests draw and fit.
#pragma once

#include <cmath>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vtp/model.h"

namespace pictor::test_fixtures {

// A 10 x 10 square of two front-facing triangles at the image's top left, textured by a grey ramp
// 20 + 10 x + 3 y.
inline vtp_Model TexturedSquare() {
  vtp_Mesh mesh;
  mesh.posArrE = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  mesh.idArrE = {0, 1, 2, 3};
  mesh.symMapE = {-1, -1, -1, -1};
  mesh.triagArrE = {{0, 1, 2}, {0, 2, 3}};
  eim_ByteImage photo(10, 10);
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 10; ++x) photo.at(x, y) = static_cast<uint8_t>(20 + 10 * x + 3 * y);
  }
  vtp_Model model;
  model.create(mesh, photo, false, 1);
  return model;
}

// A bowl of (2 n + 1)^2 vertices, `step` pixels apart around `center`, its depth rising with the
// squared distance so that the normals lean up to about 30 degrees. Vertex ids are their indices;
// each vertex's partner is its mirror image across the vertical centre line.
inline vtp_Mesh Bowl(const ets_Float2DVec& center, int32_t n, float step) {
  vtp_Mesh mesh;
  const int32_t side = 2 * n + 1;
  for (int32_t j = -n; j <= n; ++j) {
    for (int32_t i = -n; i <= n; ++i) {
      const float r = std::hypot(float(i), float(j)) / n;
      mesh.posArrE.append({center.x + i * step, center.y + j * step, 0.3f * n * step * r * r});
      mesh.idArrE.append(mesh.idArrE.size());
      mesh.symMapE.append((j + n) * side + (n - i));
    }
  }
  for (int32_t j = 0; j + 1 < side; ++j) {
    for (int32_t i = 0; i + 1 < side; ++i) {
      const int32_t a = j * side + i;
      mesh.triagArrE.append({a, a + 1, a + side + 1});
      mesh.triagArrE.append({a, a + side + 1, a + side});
    }
  }
  return mesh;
}

}  // namespace pictor::test_fixtures
