#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egr/graphics.h"
#include "pictor/face_toolkit/enn/fast_mlp_net.h"
#include "pictor/face_toolkit/enn/mlp_net.h"
#include "pictor/face_toolkit/ert/format.h"

namespace pictor {

namespace {

// Writes down what is drawn on it.
class RecordingSurface : public egr_Graphics {
  EBS_CLASS(RecordingSurface, egr_Graphics);

 public:
  RecordingSurface() = default;
  int32_t width() const override { return 300; }
  int32_t height() const override { return 200; }
  void setColor(int32_t red, int32_t green, int32_t blue) override {
    log.push_back(ert_format("colour %i %i %i", red, green, blue));
  }
  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const override {
    log.push_back(ert_format("line %i %i %i %i", x1, y1, x2, y2));
  }
  void drawRect(int32_t x, int32_t y, int32_t width, int32_t height) const override {
    log.push_back(ert_format("rect %i %i %i %i", x, y, width, height));
  }
  void drawMarker(int32_t, int32_t, int32_t) const override {}
  void drawCircle(int32_t, int32_t, int32_t) const override {}
  void drawDot(int32_t, int32_t, int32_t) const override {}
  void drawBitmap(const egr_Bitmap&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                  int32_t) const override {}
  void flush() const override {}

  std::vector<std::string> rects() const {
    std::vector<std::string> found;
    for (const std::string& entry : log) {
      if (entry.rfind("rect", 0) == 0) found.push_back(entry);
    }
    return found;
  }

  mutable std::vector<std::string> log;
};

EBS_DEFINE_UNLISTED_CLASS(RecordingSurface);
void RecordingSurface::describe(ebs_Schema<Self>&) {}

using testing::ElementsAre;

TEST(MlpPaint, AUnitDrawsItsFrameZeroLineAndBars) {
  enn_MlpNode node;
  node.weightsE = {0.5f, -0.25f};
  node.thresholdE = 1;
  RecordingSurface surface;
  node.paint(surface, 10, 20, 106, 100);
  const std::vector<std::string>& log = surface.log;
  // Bars step by (106 - 6) / 3 = 33 and are 24 wide. The weights become a unit vector
  // (0.894, -0.447), whose first bar would leave the frame; the threshold is drawn at a tenth.
  ASSERT_EQ(log.size(), 4 + 1 + 24 + 24 + 1 + 24);
  EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 6),
              ElementsAre("colour 255 255 255", "rect 10 20 106 100", "rect 11 21 104 98",
                          "line 10 70 115 70", "colour 0 255 0", "line 14 70 14 20"));
  EXPECT_EQ(log[5 + 23], "line 37 70 37 20");
  EXPECT_EQ(log[5 + 24], "line 47 70 47 115");
  EXPECT_EQ(log[5 + 48], "colour 255 0 0");
  EXPECT_EQ(log[5 + 49], "line 80 70 80 60");
  EXPECT_EQ(log.back(), "line 103 70 103 60");
}

TEST(MlpPaint, ANetworkGivesEachLayerABandAndEachUnitAColumn) {
  enn_MlpNet net;
  net.addLayer(2);
  net.addLayer(1);
  net.recall(ebs_FloatArr{1, 2});
  RecordingSurface surface;
  net.paint(surface, 100, 0);
  EXPECT_THAT(surface.rects(),
              ElementsAre("rect 100 0 100 100", "rect 101 1 98 98", "rect 200 0 100 100",
                          "rect 201 1 98 98", "rect 100 100 200 100", "rect 101 101 198 98"));
  RecordingSurface fastSurface;
  enn_FastMlpNet(net).paint(fastSurface, 100, 0);
  EXPECT_EQ(fastSurface.log, surface.log);
}

}  // namespace
}  // namespace pictor
