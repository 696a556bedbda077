#include "pictor/face_toolkit/vfs/image_projector.h"

#include <gmock/gmock.h>

#include "pictor/face_toolkit/ets/linear/matrices.h"
#include "pictor/face_toolkit/vfs/elementary_maps.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::ElementsAre;
using testing::FloatEq;

TEST(ImageVec, IsTheZeroMeanUnitVectorOfThePixels) {
  eim_ByteImage image(2, 1);
  image.data()[0] = 0;
  image.data()[1] = 2;
  EXPECT_THAT(vfs_imageVec(image), ElementsAre(FloatEq(-0.70710677f), FloatEq(0.70710677f)));
  image.fill(90);
  EXPECT_THAT(vfs_imageVec(image), ElementsAre(0, 0));
}

egp_SpatialGraph Graph(float scale, ets_Float2DVec shift) {
  egp_SpatialGraph graph;
  const ets_Float2DVec points[] = {{2, 2}, {13, 2}, {13, 13}, {2, 13}, {7, 9}};
  for (int32_t i = 0; i < 5; ++i) {
    graph.appendNode(i, {points[i].x * scale + shift.x, points[i].y * scale + shift.y, 0});
  }
  return graph;
}

// A grey ramp x + 2y, and a face graph twice the reference's size, shifted by (10, 20): the patch
// is the ramp 2u + 4v plus a constant, whichever way it is warped.
TEST(ImageProjector, WarpsTheFaceOntoTheReferenceFrameBothWays) {
  eim_ByteImage image(64, 64);
  for (int32_t y = 0; y < 64; ++y) {
    for (int32_t x = 0; x < 64; ++x) image.row(y)[x] = x + 2 * y;
  }
  vfs_ImageProjector projector;
  projector.widthE = 16;
  projector.heightE = 16;
  projector.graphE = Graph(1, {0, 0});
  projector.vectorMapE = vfs_IdentityMap();

  eim_ByteImage ramp(16, 16);
  for (int32_t v = 0; v < 16; ++v) {
    for (int32_t u = 0; u < 16; ++u) ramp.row(v)[u] = 2 * u + 4 * v;
  }
  const ets_FloatVec expected = vfs_imageVec(ramp);

  for (const bool normalize : {true, false}) {
    projector.normalizeLandmarksE = normalize;
    ets_FloatVec features;
    projector.project(image, Graph(2, {10, 20}), features);
    ASSERT_EQ(features.size(), 256);
    for (int32_t i = 0; i < 256; ++i) ASSERT_NEAR(features[i], expected[i], 1e-5) << i;
  }
}

TEST(ImageProjector, GivesTheDefaultPatchToItsMapAndNeedsOne) {
  vfs_ImageProjector projector;
  projector.graphE = Graph(4, {0, 0});
  eim_ByteImage image(80, 80);
  image.fill(7);
  ets_FloatVec features;
  EXPECT_THROW(projector.project(image, Graph(4, {1, 1}), features), ert_Error);
  projector.vectorMapE = vfs_IdentityMap();
  projector.project(image, Graph(4, {1, 1}), features);
  EXPECT_EQ(features.size(), 4096);
}

TEST(ImageProjector, ReadsTheOlderVersions) {
  ets_FloatAlt alt;
  alt.mat = {{2}};
  alt.vec = {1};
  const auto old =
      Parse<vfs_ImageProjector>("vfs_ImageProjector 1.00 alt = " + TextOf(alt) +
                                " width = 8 height = 4 graph = " + TextOf(Graph(1, {0, 0})));
  EXPECT_EQ(old.widthE, 8);
  EXPECT_EQ(old.heightE, 4);
  EXPECT_EQ(old.graphE.nodeCount(), 5);
  EXPECT_TRUE(old.normalizeLandmarksE);
  EXPECT_THAT(old.vectorMapE.object<ets_VectorMap>().apply({3}), ElementsAre(7));

  const auto second = Parse<vfs_ImageProjector>(
      "vfs_ImageProjector 1.01 width = 8 height = 4 graph = " + TextOf(Graph(1, {0, 0})) +
      " vector map = vfs_IdentityMap 1.00");
  EXPECT_EQ(second.widthE, 8);
  EXPECT_TRUE(second.normalizeLandmarksE);
  EXPECT_THAT(second.vectorMapE.object<ets_VectorMap>().apply({3}), ElementsAre(3));

  vfs_ImageProjector current = old;
  current.normalizeLandmarksE = false;
  const auto read = Parse<vfs_ImageProjector>(BinaryOf(current));
  EXPECT_FALSE(read.normalizeLandmarksE);
  EXPECT_EQ(BinaryOf(read), BinaryOf(current));
  EXPECT_TOOLKIT_ERROR(Parse<vfs_ImageProjector>("vfs_ImageProjector 1.03"), "newer");
}

}  // namespace
}  // namespace pictor
