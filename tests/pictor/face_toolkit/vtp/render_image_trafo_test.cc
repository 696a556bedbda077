#include "pictor/face_toolkit/vtp/render_image_trafo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vtp/renderer.h"
#include "tests/pictor/face_toolkit/vtp/fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// A bowl of side 108 pixels lying on a photo that darkens from left to right, and a transform
// that renders it at 64 x 64 with its top row 40 pixels wide.
struct Scene {
  Scene() {
    const vtp_Mesh mesh = test_fixtures::Bowl({70, 60}, 6, 9);
    photo.size(140, 120);
    for (int32_t y = 0; y < 120; ++y) {
      for (int32_t x = 0; x < 140; ++x) photo.at(x, y) = static_cast<uint8_t>(220 - x);
    }
    graph = mesh.toGraph(false);
    trafo.refMeshE = mesh;
    trafo.rendererE.create<vtp_Renderer>();
    trafo.targetDistanceE.set(0, 12, 40);
    trafo.widthE = 64;
    trafo.heightE = 64;
  }

  eim_ByteImage photo;
  egp_SpatialGraph graph;
  vtp_RenderImageTrafo trafo;
};

TEST(RenderImageTrafoTest, RendersTheFaceCentredAtTheTargetSize) {
  const Scene scene;
  eim_ByteImage view;
  egp_SpatialGraph viewGraph;
  scene.trafo.process(scene.photo, scene.graph, view, viewGraph);
  ASSERT_EQ(view.width(), 64);
  ASSERT_EQ(viewGraph.nodeCount(), scene.graph.nodeCount());
  EXPECT_NEAR((viewGraph.node(0).posE - viewGraph.node(12).posE).norm(), 40, 1e-3);
  const ets_Float3DVec centre = viewGraph.center();
  EXPECT_NEAR(centre.x, 32, 1e-3);
  EXPECT_NEAR(centre.y, 32, 1e-3);
  // The photo's ramp survives: darker to the right, background outside.
  EXPECT_GT(view.at(20, 32), view.at(44, 32) + 10);
  EXPECT_EQ(view.at(2, 2), 128);

  // The view, as a binary grey PGM named after this process, is kept for looking at when the test
  // fails.
  const std::string path =
      ::testing::TempDir() + "rendered_view." + std::to_string(getpid()) + ".pgm";
  {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n64 64\n255\n";
    out.write(reinterpret_cast<const char*>(view.data()), view.size());
  }
  if (!HasFailure()) std::remove(path.c_str());
}

// The view graph's pose is the turned model's divided by the cube root of its determinant. An
// unwarped target mesh keeps the photo's pose out: the turn is the target pose times the scale.
TEST(RenderImageTrafoTest, ViewPoseIsDividedByTheCubeRootOfItsDeterminant) {
  Scene scene;
  const vtp_Mesh& mesh = scene.trafo.refMeshE.object<vtp_Mesh>();
  scene.trafo.targetMeshE = mesh;
  scene.trafo.warpTargetMeshE = false;
  scene.trafo.targetPoseE = ets_Float3DVec(0.03f, -0.2f, 0.1f);
  scene.trafo.targetDistanceE.set(0, 12, 31.3f);
  eim_ByteImage view;
  egp_SpatialGraph viewGraph;
  scene.trafo.process(scene.photo, scene.graph, view, viewGraph);

  const float scale = 31.3f / mesh.distance(0, 12);
  const ets_Float3DMat turn = scale * vde_poseMat(scene.trafo.targetPoseE, vde_CONVENTION_1);
  const double root = std::cbrt(std::abs(double{turn.det()}));
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      EXPECT_EQ(viewGraph.principalMatE.m[r][c], static_cast<float>(turn.m[r][c] / root)) << r << c;
    }
  }
}

// The texture step is 0.5 over the output's pixels per photo pixel, rounded once: 1 / 49 in double
// is a little below 1 / 49, so 49 photo pixels onto 1 output pixel give 25, not 24.5 tied to even.
TEST(RenderImageTrafoTest, TextureStepIsAHalfOverTheOutputPerPhotoPixel) {
  struct Case {
    float targetValue;
    float photoDistance;
    int32_t step;
  };
  const Case cases[] = {
      {1, 49, 25},               // rounded up, not tied to even
      {1, 50, 25},               // exact
      {1, 51, 26},               // 25.5 tied to even
      {40, 108, 1},              // 1.35
      {10, 100, 5},              // exact
      {1, -1, 1},                // a missing node counts as distance 1; 0.5 rounds to 0, held at 1
      {0, 100, 1},               // no target value: full resolution
      {-2, 100, 1},              // a negative one too
      {1e-30f, 1e30f, 1 << 20},  // held at 2^20
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vtp_textureDownscale(c.targetValue, c.photoDistance), c.step)
        << c.targetValue << " over " << c.photoDistance;
  }
}

TEST(RenderImageTrafoTest, MirrorsTheTextureOfAFaceTurnedAway) {
  Scene scene;
  eim_ByteImage plain;
  scene.trafo.process(scene.photo, scene.graph, plain);

  scene.trafo.mirrorPanLimitE = 10;
  scene.graph.principalMatE = vde_poseMat({0, -20, 0}, vde_CONVENTION_1);
  scene.trafo.targetPoseE = {0, -20, 0};  // so that the view is frontal again
  eim_ByteImage mirrored;
  scene.trafo.process(scene.photo, scene.graph, mirrored);
  EXPECT_LT(mirrored.at(20, 32) + 10, mirrored.at(44, 32));
  EXPECT_NEAR(mirrored.at(20, 32), plain.at(43, 32), 6);
}

TEST(RenderImageTrafoTest, NeedsMeshAndRenderer) {
  Scene scene;
  eim_ByteImage view;
  EXPECT_TOOLKIT_ERROR(vtp_RenderImageTrafo().process(scene.photo, scene.graph, view),
                       "refMeshE not defined");
  scene.trafo.rendererE.release();
  EXPECT_TOOLKIT_ERROR(scene.trafo.process(scene.photo, scene.graph, view),
                       "missing or invalid rendererE");
  scene.trafo.widthE = 33;
  EXPECT_EQ(Parse<vtp_RenderImageTrafo>(TextOf(scene.trafo)).widthE, 33);
}

}  // namespace
}  // namespace pictor
