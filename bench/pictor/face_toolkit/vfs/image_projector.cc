// Projecting a face: the landmark-normalised 64 x 64 patch through 100 orthonormal-ish rows,
// against the bare matrix product of the same rows with a patch vector.
#include <random>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/vfs/image_projector.h"
#include "pictor/face_toolkit/vfs/linear_maps.h"

namespace {

using namespace pictor;

constexpr int kRows = 100;
constexpr int kFaces = 20;

egp_SpatialGraph Graph(float scale, float shift) {
  egp_SpatialGraph graph;
  const float points[][2] = {{16, 20}, {48, 20}, {32, 36}, {22, 48}, {42, 48}};
  for (int32_t i = 0; i < 5; ++i) {
    graph.appendNode(i, {points[i][0] * scale + shift, points[i][1] * scale + shift, 0});
  }
  return graph;
}

}  // namespace

int main() {
  pictor::ebs_initToolkit();
  std::mt19937 random(41);
  std::uniform_real_distribution<float> uniform(-1, 1);
  ets_FloatMat rows;
  for (int r = 0; r < kRows; ++r) {
    ets_FloatVec row(64 * 64);
    for (float& value : row) value = uniform(random);
    rows.append(row.normalize());
  }
  vfs_Projector projector;
  projector.altE = rows;

  vfs_ImageProjector imageProjector;
  imageProjector.graphE = Graph(1, 0);
  imageProjector.vectorMapE = projector;
  eim_ByteImage image(256, 256);
  for (int32_t i = 0; i < image.size(); ++i) image.data()[i] = random() & 0xFF;
  const egp_SpatialGraph face = Graph(2.5f, 30);

  ets_FloatVec features;
  const double projecting = bench::Seconds([&] {
    for (int f = 0; f < kFaces; ++f) imageProjector.project(image, face, features);
    bench::KeepAlive(features);
  });

  ets_FloatVec patch(64 * 64);
  for (float& value : patch) value = uniform(random);
  ets_FloatVec product(kRows);
  const double multiplying = bench::Seconds([&] {
    for (int f = 0; f < kFaces; ++f) {
      for (int r = 0; r < kRows; ++r)
        product[r] = ebs_dotProduct(rows[r].data(), patch.data(), patch.size());
    }
    bench::KeepAlive(product);
  });
  bench::PrintRatio("image projector (warp, patch vector, 100 rows) / their dot products",
                    projecting, multiplying);
}
