#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/egr/graphics.h"
#include "pictor/face_toolkit/ert/format.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Writes down every colour, line and dot, in the order drawn.
class RecordingGraphics : public egr_Graphics {
 public:
  int32_t width() const override { return 0; }
  int32_t height() const override { return 0; }
  void setColor(int32_t red, int32_t green, int32_t blue) override {
    drawn.push_back(ert_format("colour %i %i %i", red, green, blue));
  }
  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const override {
    drawn.push_back(ert_format("line %i %i %i %i", x1, y1, x2, y2));
  }
  void drawRect(int32_t, int32_t, int32_t, int32_t) const override {}
  void drawMarker(int32_t, int32_t, int32_t) const override {}
  void drawCircle(int32_t, int32_t, int32_t) const override {}
  void drawDot(int32_t x, int32_t y, int32_t radius) const override {
    drawn.push_back(ert_format("dot %i %i %i", x, y, radius));
  }
  void drawBitmap(const egr_Bitmap&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                  int32_t) const override {}
  void flush() const override {}

  mutable std::vector<std::string> drawn;
};

// Four corners of a 10 x 20 box, one node per flag colour, two edges.
egp_SpatialGraph FlaggedBox() {
  egp_SpatialGraph graph;
  graph.appendNode(0, {0, 0, 0}).bfE = 0x80000003;    // bit 0 wins over bit 1: red
  graph.appendNode(1, {10, 0, 0}).bfE = 0x80000002;   // yellow
  graph.appendNode(2, {10, 20, 0}).bfE = 0xC0000000;  // magenta
  graph.appendNode(3, {0, 20, 0}).bfE = 0x80000000;   // green
  graph.addEdge(0, 1);
  graph.addEdge(1, 2);
  return graph;
}

TEST(GraphDrawing, DrawsEdgesThenNodesColouredByTheirFlags) {
  const RecordingGraphics graphics;
  // The dots of a 10 x 20 box of four nodes have radius (int)(sqrt(200 / 4) / 4) = 1.
  FlaggedBox().paint(graphics, 3, 4);
  EXPECT_THAT(graphics.drawn,
              ElementsAre("colour 0 64 192", "line 3 4 13 4", "line 13 4 13 24", "colour 255 0 0",
                          "dot 3 4 1", "colour 255 255 0", "dot 13 4 1", "colour 255 0 255",
                          "dot 13 24 1", "colour 0 255 0", "dot 3 24 1"));
}

TEST(GraphDrawing, RoundsHalvesUpAndCapsTheDotRadius) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {-1.5f, 2.5f, 0});
  graph.appendNode(1, {98.5f, 102.5f, 0});  // spacing sqrt(100 * 100 / 2) / 4 = 17.7: radius 2
  const RecordingGraphics graphics;
  graph.paint(graphics);
  EXPECT_THAT(graphics.drawn, ElementsAre("colour 0 64 192", "colour 0 255 0", "dot -1 3 2",
                                          "colour 0 255 0", "dot 99 103 2"));
}

TEST(GraphDrawing, StretchesIntoABoxUnlessTheGraphIsFlat) {
  const RecordingGraphics graphics;
  // Scales 20 / 9 across and 40 / 19 down; boxes up to 64 wide get dots of radius 1.
  FlaggedBox().paint(graphics, 100, 200, 21, 41);
  EXPECT_THAT(graphics.drawn,
              ElementsAre("colour 0 64 192", "line 100 200 122 200", "line 122 200 122 242",
                          "colour 255 0 0", "dot 100 200 1", "colour 255 255 0", "dot 122 200 1",
                          "colour 255 0 255", "dot 122 242 1", "colour 0 255 0", "dot 100 242 1"));
  graphics.drawn.clear();
  FlaggedBox().paint(graphics, 0, 0, 65, 65);
  EXPECT_EQ(graphics.drawn.at(4), "dot 0 0 2");

  egp_SpatialGraph flat;
  flat.appendNode(0, {0, 5, 0});
  flat.appendNode(1, {30, 5.5f, 0});
  const WarningRecorder warnings;
  graphics.drawn.clear();
  flat.paint(graphics, 0, 0, 100, 100);
  EXPECT_TRUE(graphics.drawn.empty());
  EXPECT_THAT(warnings.warnings(),
              ElementsAre(HasSubstr("width (30) or height (0) of bounding box illegal, unable to "
                                    "expand")));
}

TEST(GraphDrawing, PrincipalAxesStartAtTheCentre) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {0, 0, 0});
  graph.appendNode(1, {10, 20, 0});
  const RecordingGraphics graphics;
  graph.paintPrincipalAxes(1, 2, graphics);
  EXPECT_THAT(graphics.drawn, ElementsAre("colour 255 0 0", "line 6 12 38 12", "colour 0 255 0",
                                          "line 6 12 6 44", "colour 0 255 255", "line 6 12 6 12"));
}

}  // namespace
}  // namespace pictor
