#include "pictor/face_toolkit/vde/image_trafos.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

eim_ByteImage Ramp(int width, int height) {
  eim_ByteImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.at(x, y) = static_cast<uint8_t>(x + 3 * y);
  }
  return image;
}

TEST(ImageTrafosTest, ReducesBlocksToTheirRoundedMean) {
  const eim_ByteImage ramp = Ramp(101, 50);
  eim_ByteImage out;
  egp_SpatialGraph graph;
  graph.appendNode(0, {20, 30, 4});
  egp_SpatialGraph moved;
  vde_DownscaleImageTrafo(ets_IntRect(), 2).process(ramp, graph, out, moved);
  EXPECT_EQ(out.width(), 50);
  EXPECT_EQ(out.height(), 25);
  // (a + b + c + d + 2) >> 2 of the block at (2, 2).
  const int sum = ramp.at(2, 2) + ramp.at(3, 2) + ramp.at(2, 3) + ramp.at(3, 3);
  EXPECT_EQ(out.at(1, 1), (sum + 2) >> 2);
  EXPECT_EQ(moved.node(0).posE.x, 10);
  EXPECT_EQ(moved.node(0).posE.z, 2);

  eim_ByteImage block(3, 3);
  block.fill(1);
  block.at(0, 0) = 6;  // a sum of 14
  vde_DownscaleImageTrafo(ets_IntRect(), 3).process(block, graph, out);
  EXPECT_EQ(out.at(0, 0), 2);  // lrintf(14 / 9)

  eim_ByteImage quad(2, 2);
  quad.at(0, 0) = 1;
  quad.at(1, 0) = 2;
  quad.at(0, 1) = 3;
  quad.at(1, 1) = 4;
  vde_DownscaleImageTrafo(ets_IntRect(), 2).process(quad, graph, out);
  EXPECT_EQ(out.at(0, 0), 3);

  // A factor larger than the image leaves nothing, without overflowing the block's area.
  vde_DownscaleImageTrafo(ets_IntRect(), 50000).process(quad, graph, out);
  EXPECT_EQ(out.width(), 0);

  // A white block of 2902 x 2902 pixels sums beyond 2^31 and still averages to white.
  eim_ByteImage white(2902, 2902);
  white.fill(255);
  vde_DownscaleImageTrafo(ets_IntRect(), 2902).process(white, graph, out);
  ASSERT_EQ(out.width(), 1);
  EXPECT_EQ(out.at(0, 0), 255);
}

TEST(ImageTrafosTest, CutsTheRegionAndMovesTheGraph) {
  const eim_ByteImage ramp = Ramp(40, 40);
  eim_ByteImage out;
  egp_SpatialGraph graph;
  graph.appendNode(0, {15, 15, 0});
  egp_SpatialGraph moved;
  vde_DownscaleImageTrafo({10, 10, 20, 30}, 1).process(ramp, graph, out, moved);
  EXPECT_EQ(out.width(), 10);
  EXPECT_EQ(out.height(), 20);
  EXPECT_EQ(out.at(0, 0), ramp.at(10, 10));
  EXPECT_EQ(moved.node(0).posE.x, 5);

  vde_DownscaleImageTrafo({30, 30, 90, 90}, 1).process(ramp, graph, out);
  EXPECT_EQ(out.width(), 10);

  eim_RGBByteImage colour;
  colour.size(4, 2);
  colour.fill({10, 20, 30});
  eim_RGBByteImage reduced;
  vde_DownscaleImageTrafo(ets_IntRect(), 2).process(colour, graph, reduced);
  EXPECT_EQ(reduced.width(), 2);
  EXPECT_EQ(reduced.at(1, 0).g, 20);

  EXPECT_TOOLKIT_ERROR(vde_DownscaleImageTrafo(ets_IntRect(), 0).process(ramp, graph, out),
                       "factorE (0) must be larger 0");
  EXPECT_TOOLKIT_ERROR(vde_DownscaleImageTrafo().process(ramp, graph, reduced),
                       "cannot handle image formats (eim_ByteImage) --> (eim_RGBByteImage)");
  EXPECT_TRUE(vde_DownscaleImageTrafo().canProcess(eim_RGBByteImage::staticClassId(),
                                                   eim_RGBByteImage::staticClassId()));
  EXPECT_FALSE(vde_DownscaleImageTrafo().canProcess(eim_ByteImage::staticClassId(),
                                                    eim_RGBByteImage::staticClassId()));
  EXPECT_TOOLKIT_ERROR(vde_ImageTrafo().process(ramp, graph, out),
                       "function is not implemented in vde_ImageTrafo");
}

}  // namespace
}  // namespace pictor
