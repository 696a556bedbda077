// The quality filter on pictures whose normalised face is the picture itself: the landmarks and
// the reference are the same square, so that grey levels and spectra are known in advance.
#include "pictor/face_toolkit/vfr/quality_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

constexpr int32_t kSide = 128;
constexpr double kPi = 3.14159265358979323846;

// The corners of the picture, clockwise from the upper left.
egp_SpatialGraph Square() {
  egp_SpatialGraph graph;
  graph.appendNode(0, {0, 0, 0});
  graph.appendNode(1, {kSide - 1, 0, 0});
  graph.appendNode(2, {kSide - 1, kSide - 1, 0});
  graph.appendNode(3, {0, kSide - 1, 0});
  return graph;
}

eim_ByteImage Picture(const std::function<uint8_t(int32_t, int32_t)>& grey) {
  eim_ByteImage picture(kSide, kSide);
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) picture.at(x, y) = grey(x, y);
  }
  return picture;
}

vfr_QualityFilter Filter() {
  vfr_QualityFilter filter;
  filter.refGraphE = Square();
  filter.scaleFactorE = 1;
  filter.featureNodeOnOffE.append(1);  // the upper left corner: its 3 x 3 block is cut
  return filter;
}

const vfr_FaceQuality& Measure(vfr_QualityFilter& filter, const eim_ByteImage& picture) {
  epi_CommonDCR carrier;
  carrier.setObject(epi_MAIN_BYTE_IMAGE, picture);
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, Square());
  carrier.set<ets_FloatRect>(epi_TOOLKIT_BOUNDING_BOX) = ets_FloatRect(0, 0, kSide, kSide);
  carrier.approved(true);
  carrier.confidence(0.4f);
  filter.in(carrier);
  const epi_CommonDCR out = filter.out();
  EXPECT_TRUE(out.approved());
  EXPECT_FLOAT_EQ(out.confidence(), 0.4f);
  return filter.results();
}

TEST(VfrQualityFilter, SharpnessIsTheShareOfTheMiddleBand) {
  // A grating of f cycles across the face has its energy at distance f from the centre of the
  // spectrum: in the low band below 20, in the middle band from 21 to 59, and in neither at 20.
  // The edge of the face polygon spreads some energy everywhere.
  const auto sharpness = [](int32_t cycles) {
    vfr_QualityFilter filter = Filter();
    const vfr_FaceQuality& q =
        Measure(filter, Picture([&](int32_t x, int32_t) {
                  return static_cast<uint8_t>(128 + 60 * std::cos(2 * kPi * cycles * x / kSide));
                }));
    EXPECT_EQ(q.dynamicRangeBits, 7);  // 188 - 68 = 120
    return q.sharpness;
  };
  const float middle = sharpness(30);
  EXPECT_GT(middle, 1);
  EXPECT_GT(middle, 2.5f * sharpness(8));
  EXPECT_GT(middle, 2.5f * sharpness(20));
}

TEST(VfrQualityFilter, AUniformFaceHasNoFiniteContrast) {
  vfr_QualityFilter filter = Filter();
  const vfr_FaceQuality& q = Measure(filter, Picture([](int32_t, int32_t) { return 120; }));
  EXPECT_EQ(q.faceMin, 120);
  EXPECT_EQ(q.faceMax, 120);
  EXPECT_EQ(q.dynamicRangeBits, 0);
  EXPECT_FALSE(std::isfinite(q.contrast));
  EXPECT_FALSE(std::isfinite(q.quality));
  EXPECT_FALSE(q.sharpness > 0);  // no middle-band energy
  EXPECT_FLOAT_EQ(q.greyMean, 120);
  EXPECT_EQ(q.greyLevelBits, 1);  // one level
  EXPECT_GT(q.histogram[120], 10000);
}

TEST(VfrQualityFilter, ContrastReadsOnlyTheLandmarkPixelsInsideThePicture) {
  // Around the corner (0, 0) only 4 of the 9 pixels exist: 0, 40, 80 and 120.
  vfr_QualityFilter filter = Filter();
  const vfr_FaceQuality& q =
      Measure(filter, Picture([](int32_t x, int32_t y) {
                return static_cast<uint8_t>(x < 2 && y < 2 ? 40 * (x + 2 * y) : 200);
              }));
  EXPECT_FLOAT_EQ(q.greyMean, 60);
  EXPECT_EQ(q.dynamicRangeBits, 8);  // 200 - 0
  EXPECT_FLOAT_EQ(q.contrast, (22400.0f / 4 - 3600) / 64);

  filter.featureNodeOnOffE[0] = 0;
  EXPECT_FALSE(
      std::isfinite(Measure(filter, Picture([](int32_t, int32_t) { return 9; })).greyMean));
}

TEST(VfrQualityFilter, OverexposureNeedsABrightMaximumAndEnoughSaturatedPixels) {
  // 25 pixels at the face maximum next to the first landmark, the rest at 100.
  struct Case {
    uint8_t bright;
    bool overexposed;
  };
  for (const Case& c : {Case{230, true}, Case{190, false}}) {
    SCOPED_TRACE(c.bright);
    vfr_QualityFilter filter = Filter();
    filter.outputFurtherInfoE = true;
    const vfr_FaceQuality& q = Measure(
        filter, Picture([&](int32_t x, int32_t y) {
          return static_cast<uint8_t>(x >= 1 && x <= 5 && y >= 1 && y <= 5 ? c.bright : 100);
        }));
    EXPECT_EQ(q.faceMax, c.bright);
    EXPECT_EQ(q.saturatedPixels, 25);
    EXPECT_EQ(q.overexposed, c.overexposed);
    ASSERT_EQ(q.landmarkNotSaturated.size(), 4);
    EXPECT_EQ(q.landmarkNotSaturated[0], c.overexposed ? 0 : 1);
    for (int32_t k = 1; k < 4; ++k) EXPECT_EQ(q.landmarkNotSaturated[k], 1);
    EXPECT_EQ(q.warpedRefGraph.nodeCount(), 4);
    ASSERT_EQ(q.saturationMask.width(), kSide);
    EXPECT_EQ(q.saturationMask.at(2, 2), c.overexposed ? 0 : 1);
    EXPECT_EQ(q.saturationMask.at(50, 50), 1);
  }
}

TEST(VfrQualityFilter, KeepsItsBandsUntilResetButFollowsANewWorkWidth) {
  const eim_ByteImage grating = Picture([](int32_t x, int32_t) {
    return static_cast<uint8_t>(128 + 60 * std::cos(2 * kPi * 30 * x / kSide));
  });
  vfr_QualityFilter filter = Filter();
  const float middle = Measure(filter, grating).sharpness;
  filter.middleFrequencyBandE = 40;  // the grating would now be in the low band
  EXPECT_EQ(Measure(filter, grating).sharpness, middle);
  // Reading the new bands into the filter is no reset either.
  filter.readText(test_support::TextOf(filter));
  EXPECT_EQ(filter.middleFrequencyBandE, 40);
  EXPECT_EQ(Measure(filter, grating).sharpness, middle);
  filter.reset();
  EXPECT_LT(Measure(filter, grating).sharpness, middle / 2);

  filter.workWidthE = 64;  // a smaller face: the mask must follow without a reset
  const vfr_FaceQuality& small = Measure(filter, grating);
  EXPECT_TRUE(std::isfinite(small.sharpness));
}

TEST(VfrQualityFilter, StoresItsLabelsWithTabs) {
  const std::string text = test_support::TextOf(Filter());
  EXPECT_NE(text.find("work width =\t\t\t\t128\n"), std::string::npos) << text;
  EXPECT_NE(text.find("middle frequency band =\t20\n"), std::string::npos) << text;
  EXPECT_NE(text.find("saturation area threshold = 20\n"), std::string::npos) << text;
  EXPECT_EQ(test_support::TextOf(test_support::Parse<vfr_QualityFilter>(text)), text);
}

}  // namespace
}  // namespace pictor
