#include "pictor/face_toolkit/vde/local_fit.h"

#include <gtest/gtest.h>

namespace pictor {
namespace {

// A square model that the input graph matches exactly, so that the scan nodes keep their places.
egp_SpatialGraph Square() {
  egp_SpatialGraph graph;
  graph.appendNode(0, {0, 0, 0});
  graph.appendNode(1, {200, 0, 0});
  graph.appendNode(2, {200, 200, 0});
  graph.appendNode(3, {0, 200, 0});
  return graph;
}

// The sub-image spans the box of the expected positions widened by (window + scan range) / 2 + 1
// on each side, its size cut toward zero from the widened box's corners: for these boxes the
// width taken as (x2 - x1) + 2 margin rounds up to the next integer.
TEST(LocalFit, TheSubImageTakesTheWidenedBoxsOwnSize) {
  struct Case {
    float x1, x2;
    int32_t window, scan;
    int32_t width;
  };
  const Case cases[] = {
      {15.1929264f, 107.192917f, 40, 12, 145},  // margin 27
      {31.245676f, 129.245667f, 20, 9, 128},    // margin 15.5
      {20.5f, 60.5f, 10, 0, 52},                // exact
  };
  eim_ByteImage image;
  image.size(300, 300);
  const egp_SpatialGraph square = Square();
  for (const Case& c : cases) {
    ege_Cluster2D nodes;
    nodes.append(ets_Float2DVec(c.x1, 50));
    nodes.append(ets_Float2DVec(c.x2, 60));
    vde_LocalFit fit;
    fit.prepare(image, square, square, nodes, c.window, 2, c.scan, 0, 2.0f, true);
    ASSERT_EQ(fit.expected()[0].x, static_cast<float>(c.window + c.scan) / 2 + 1) << c.x1;
    EXPECT_EQ(fit.subImage().width(), c.width) << c.x1;
    EXPECT_EQ(fit.subImage().height(), 14) << c.x1;  // (60 + 2) - (50 - 2)
  }
}

}  // namespace
}  // namespace pictor
