// Meshes and models that the topology tests draw and fit.
#pragma once

#include <cmath>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vtp/model.h"
#include "pictor/face_toolkit/vtp/topology.h"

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

// A face-like shape of eight nodes about the origin (eyes 100 and 101, nose, mouth corners 103 and
// 104, chin, ears 106 and 107), with an isotropic precision of `precision` between every pair.
inline vtp_Topology Head(float precision) {
  vtp_Topology topology;
  const ets_Float3DVec nodes[] = {{-30, -20, 0}, {30, -20, 0}, {0, 5, -25},  {-20, 30, -5},
                                  {20, 30, -5},  {0, 55, 0},   {-55, 0, 40}, {55, 0, 40}};
  for (int32_t k = 0; k < 8; ++k) {
    topology.idArrE.append(100 + k);
    for (int32_t axis = 0; axis < 3; ++axis) topology.posVecE.append(nodes[k][axis]);
  }
  topology.precVecE.size(6 * 28);
  for (int32_t i = 1; i < 8; ++i) {
    for (int32_t j = 0; j < i; ++j) topology.precision(i, j, ets_Float3DMat::scaling(precision));
  }
  return topology;
}

// The topology's mean shape turned by the matrix, moved by the offset and projected onto x and y.
inline egp_SpatialGraph Projected(const vtp_Topology& topology, const ets_Float3DMat& mat,
                                  const ets_Float2DVec& offset) {
  egp_SpatialGraph graph;
  for (int32_t k = 0; k < topology.nodeCount(); ++k) {
    const ets_Float3DVec p = mat * topology.mean(k);
    graph.appendNode(topology.idArrE[k], {p.x + offset.x, p.y + offset.y, 0});
  }
  graph.principalMatE = mat;
  return graph;
}

}  // namespace pictor::test_fixtures
