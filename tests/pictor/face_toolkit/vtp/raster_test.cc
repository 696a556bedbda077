#include "pictor/face_toolkit/vtp/raster.h"

#include <gtest/gtest.h>

#include <vector>

namespace pictor {
namespace {

// A grid of cells split into two triangles each, its inner corners jittered so that the edges run
// at odd slopes: every pixel whose centre lies well inside the grid belongs to exactly one
// triangle, so the shared edges leave neither gaps nor overlaps. Seeds 312 and 2821 give a diagonal
// whose lower half, taken from where the other edges meet it, once rounded a pixel centre apart.
void expectEachPixelCoveredOnce(uint32_t seed) {
  constexpr int32_t kCells = 8;
  constexpr float kStep = 7.3f;
  constexpr int32_t kSize = 64;
  std::vector<ets_Float2DVec> corners;
  uint32_t state = seed;
  const auto jitter = [&state] {
    state = state * 1664525u + 1013904223u;
    return (static_cast<float>(state >> 8) / (1 << 24) - 0.5f) * 3.1f;
  };
  for (int32_t j = 0; j <= kCells; ++j) {
    for (int32_t i = 0; i <= kCells; ++i) {
      const bool inner = i > 0 && j > 0 && i < kCells && j < kCells;
      corners.push_back(
          {2 + i * kStep + (inner ? jitter() : 0.0f), 2 + j * kStep + (inner ? jitter() : 0.0f)});
    }
  }
  std::vector<int32_t> count(kSize * kSize, 0);
  const auto scan = [&](int32_t a, int32_t b, int32_t c) {
    vtp_scanTriangle(corners[a], corners[b], corners[c], kSize, kSize,
                     [&](int32_t row, float, int32_t first, int32_t end) {
                       for (int32_t x = first; x < end; ++x) ++count[row * kSize + x];
                     });
  };
  for (int32_t j = 0; j < kCells; ++j) {
    for (int32_t i = 0; i < kCells; ++i) {
      const int32_t a = j * (kCells + 1) + i;
      const int32_t d = a + kCells + 1;
      scan(a, a + 1, d + 1);
      scan(a, d + 1, d);
    }
  }
  const int32_t last = static_cast<int32_t>(2 + kCells * kStep);
  for (int32_t y = 3; y < last - 1; ++y) {
    for (int32_t x = 3; x < last - 1; ++x) {
      EXPECT_EQ(count[y * kSize + x], 1) << "seed " << seed << " at " << x << ", " << y;
    }
  }
}

TEST(RasterTest, NeighbouringTrianglesCoverEachPixelOnce) {
  for (uint32_t seed : {312u, 2821u, 12345u}) expectEachPixelCoveredOnce(seed);
}

TEST(RasterTest, SkipsTrianglesWithTwoEqualCorners) {
  int32_t rows = 0;
  const auto visit = [&rows](int32_t, float, int32_t, int32_t) { ++rows; };
  EXPECT_FALSE(vtp_scanTriangle({5, 5}, {5, 5}, {20, 30}, 40, 40, visit));
  EXPECT_FALSE(vtp_scanTriangle({5, 30}, {20, 5}, {20, 5}, 40, 40, visit));
  EXPECT_EQ(rows, 0);
}

}  // namespace
}  // namespace pictor
