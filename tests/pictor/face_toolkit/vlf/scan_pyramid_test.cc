// The scale series, the work image with its border, and the integral images that follow a scan
// down the work image.
#include "pictor/face_toolkit/vlf/scan_pyramid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/pictor/face_toolkit/vlf/windows.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

vlf_ScanParams Window20() {
  vlf_ScanParams params;
  params.windowWidth = params.windowHeight = 20;
  params.scaleStep = 1.25f;
  params.minScale = 1;
  return params;
}

TEST(ScanPyramid, ScalesRunUpToTheLargestScale) {
  vlf_ScanPyramid pyramid;
  pyramid.start(RandomImage(100, 100, 1), Window20(), "vlf_ChannelDetector");
  EXPECT_NEAR(pyramid.largestScale(), 100.0f / 21, 1e-5);
  std::vector<float> scales{pyramid.scale()};
  while (pyramid.nextScale()) scales.push_back(pyramid.scale());
  const std::vector<float> expected{1,           1.25f,         1.5625f,        1.953125f,
                                    2.44140625f, 3.0517578125f, 3.814697265625f};
  ASSERT_EQ(scales.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(scales[i], expected[i]);
  EXPECT_EQ(pyramid.octave(), 1);  // 3.81 lies in (2, 4]

  vlf_ScanParams endless = Window20();
  endless.scaleStep = 1;
  EXPECT_TOOLKIT_ERROR(pyramid.start(RandomImage(100, 100, 1), endless, "vlf_ChannelDetector"),
                       "scale step must exceed 1");
}

TEST(ScanPyramid, RunsEveryScaleOfAFineStep) {
  // A step of 1.001 from scale 1 to 6: 1793 scales.
  vlf_ScanParams params = Window20();
  params.scaleStep = 1.001f;
  params.maxScale = 6;
  vlf_ScanPyramid pyramid;
  pyramid.start(RandomImage(130, 130, 2), params, "vlf_ChannelDetector");
  int32_t scales = 1;
  while (pyramid.nextScale()) ++scales;
  EXPECT_EQ(scales, 1793);
  EXPECT_LT(pyramid.scale(), 6.0f);
  EXPECT_GE(pyramid.scale() * 1.001f, 6.0f);
  EXPECT_EQ(pyramid.octave(), 2);  // 5.99 lies in (4, 8]
}

TEST(ScanPyramid, RefusesWindowsBordersAndScalesThatNoPictureCanUse) {
  vlf_ScanParams wideBorder = Window20(), hugeBorder = Window20(), wideWindow = Window20(),
                 tinyScale = Window20();
  wideBorder.borderWidth = 41;  // past both the window and the picture
  hugeBorder.borderWidth = 1100000000;
  wideWindow.windowWidth = 2147483647;
  tinyScale.minScale = 1e-6f;
  for (const vlf_ScanParams& params : {wideBorder, hugeBorder, wideWindow, tinyScale}) {
    vlf_ScanPyramid pyramid;
    EXPECT_TOOLKIT_ERROR(pyramid.start(RandomImage(40, 40, 1), params, "vlf_ChannelDetector"),
                         "vlf_ChannelDetector::start()");
  }
  {
    // A border as wide as the picture, past the window, is scanned.
    wideBorder.borderWidth = 40;
    vlf_ScanPyramid pyramid;
    pyramid.start(RandomImage(40, 40, 1), wideBorder, "vlf_ChannelDetector");
  }
  // A negative border would give the work image fewer columns or rows than its inner image.
  vlf_ScanParams negative = Window20();
  negative.borderHeight = -2;
  vlf_ScanPyramid pyramid;
  EXPECT_TOOLKIT_ERROR(pyramid.start(RandomImage(40, 40, 1), negative, "vlf_ChannelDetector"),
                       "void vlf_ChannelDetector::createWorkImage() const:\nnegative border");
}

TEST(ScanPyramid, SmallMinScaleDoublesTheOctaveImage) {
  vlf_ScanParams params = Window20();
  params.minScale = 0.3f;
  vlf_ScanPyramid pyramid;
  eim_ByteImage flat(50, 40);
  flat.fill(90);
  pyramid.start(flat, params, "vlf_ChannelDetector");
  EXPECT_EQ(pyramid.octave(), -2);
  EXPECT_EQ(pyramid.octaveImage().width(), 200);
  // f = 0.3 * 4 = 1.2: the largest n with n * 1.2 < 200.
  EXPECT_EQ(pyramid.workImage().width(), 166);
  EXPECT_EQ(pyramid.workImage().row(10)[10], 90);
}

// The single local detector's series: only max scale ends it, and scales below 1 resample the
// image itself.
TEST(ScanPyramid, UnboundedSeriesHalvesAndResamplesWithoutDoubling) {
  eim_ByteImage image(100, 80);
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) image.row(y)[x] = static_cast<uint8_t>(x % 2);
  }
  vlf_ScanParams params = Window20();
  params.boundedByImage = false;
  params.enlargeByDoubling = false;
  params.scaleStep = 1.5f;
  params.maxScale = 2.5f;
  vlf_ScanPyramid pyramid;
  pyramid.start(image, params, "vlf_SingleLocalDetector");
  // At scale 1 the factor is exactly 1, and the image one pixel narrower and lower.
  EXPECT_EQ(pyramid.workImage().width(), 99);
  EXPECT_EQ(pyramid.workImage().height(), 79);
  ASSERT_TRUE(pyramid.nextScale());
  EXPECT_EQ(pyramid.scale(), 1.5f);
  EXPECT_EQ(pyramid.octave(), 0);
  // 2.25 < 2.5 is scanned too: halved once and resampled by 1.125 (the largest n with
  // n * 73728 < 50 * 65536).
  ASSERT_TRUE(pyramid.nextScale());
  EXPECT_EQ(pyramid.octave(), 1);
  EXPECT_EQ(pyramid.workImage().width(), 44);
  EXPECT_FALSE(pyramid.nextScale());

  // A scale of exactly 2 is not halved but resampled by 2.
  params.minScale = 2;
  pyramid.start(image, params, "vlf_SingleLocalDetector");
  EXPECT_EQ(pyramid.octave(), 0);
  EXPECT_EQ(pyramid.workImage().width(), 49);

  // Scale 0.5 resamples by 0.5: every second pixel lies halfway between two of the image,
  // bilinearly rounded down; doubling the image first would round (0 + 1 + 1) / 2 up.
  params.minScale = 0.5f;
  params.maxScale = 0.6f;
  pyramid.start(image, params, "vlf_SingleLocalDetector");
  EXPECT_EQ(pyramid.octave(), 0);
  ASSERT_EQ(pyramid.workImage().width(), 199);
  EXPECT_EQ(pyramid.workImage().row(3)[2], 1);
  EXPECT_EQ(pyramid.workImage().row(3)[1], 0);
  params.enlargeByDoubling = true;
  pyramid.start(image, params, "vlf_SingleLocalDetector");
  EXPECT_EQ(pyramid.octave(), -1);
  EXPECT_EQ(pyramid.workImage().row(3)[1], 1);
}

TEST(ScanPyramid, AnOctaveImageWithoutColumnsGivesAnEmptyInnerImage) {
  // One column halved away: the rows that remain have no pixels to resample.
  vlf_ScanParams params = Window20();
  params.minScale = 2.5f;
  params.borderWidth = params.borderHeight = 2;
  vlf_ScanPyramid pyramid;
  pyramid.start(RandomImage(1, 100, 2), params, "vlf_ChannelDetector");
  EXPECT_EQ(pyramid.octaveImage().width(), 0);
  // The border around 0 x 39 inner pixels (the largest n with n * 1.25 < 50).
  EXPECT_EQ(pyramid.workImage().width(), 4);
  EXPECT_EQ(pyramid.workImage().height(), 43);
  EXPECT_EQ(pyramid.workImage().row(20)[1], 128);
}

TEST(ScanPyramid, SoftBorderFadesTowardsGrey) {
  vlf_ScanParams params = Window20();
  params.borderWidth = 2;
  params.borderHeight = 2;
  params.borderSoftening = 0.5f;
  eim_ByteImage flat(60, 60);
  flat.fill(200);
  vlf_ScanPyramid pyramid;
  pyramid.start(flat, params, "vlf_ChannelDetector");
  const eim_ByteImage& work = pyramid.workImage();
  const int32_t inner = work.width() - 4;
  EXPECT_EQ(work.row(1)[5], 164);
  EXPECT_EQ(work.row(0)[5], 146);
  EXPECT_EQ(work.row(2 + inner + 1)[5], 146);
  EXPECT_EQ(work.row(10)[1], 164);  // beside an inner row
  EXPECT_EQ(work.row(2)[1], 155);   // beside the first inner row
  EXPECT_EQ(work.row(10)[2 + inner], 164);

  params.borderHeight = 32;
  EXPECT_TOOLKIT_ERROR(pyramid.start(flat, params, "vlf_ChannelDetector"),
                       "void vlf_ChannelDetector::createWorkImage() const:\n borderHeightE >= 32");
  params.borderHeight = 31;
  pyramid.start(flat, params, "vlf_ChannelDetector");
  params.borderSoftening = 0;
  pyramid.start(flat, params, "vlf_ChannelDetector");
  EXPECT_EQ(pyramid.workImage().row(0)[0], 128);
}

TEST(ScanPyramid, SectionsGiveTheSameWindowSumsAsWholeIntegralImages) {
  const eim_ByteImage image = RandomImage(90, 120, 3);
  vlf_ScanParams whole = Window20();
  vlf_ScanParams section = whole;
  section.sectionHeight = 30;
  vlf_ScanPyramid full, banded;
  full.start(image, whole, "vlf_ChannelDetector");
  banded.start(image, section, "vlf_ChannelDetector");
  for (int32_t y = 0; y + 20 <= full.workImage().height(); y += 3) {
    banded.requestRows(y, 20);
    for (int32_t x = 0; x + 20 <= full.workImage().width(); x += 7) {
      const vlf_Patch a = full.window(x, y), b = banded.window(x, y);
      ASSERT_EQ(a.boxSum(0, 0, 20, 20), b.boxSum(0, 0, 20, 20)) << x << "," << y;
      ASSERT_EQ(a.boxSquaredSum(2, 3, 11, 17), b.boxSquaredSum(2, 3, 11, 17));
    }
  }
  EXPECT_TOOLKIT_ERROR(banded.requestRows(0, 31), "sectionHeightE (30) too low");
  section.sectionHeight = 10;
  EXPECT_TOOLKIT_ERROR(banded.start(image, section, "vlf_ChannelDetector"),
                       "sectionHeightE (10) too low");
}

// The work image pixel of the 16.16 resampling, written out here.
int32_t Resampled(const eim_ByteImage& octave, uint32_t factor, int32_t c, int32_t r) {
  const uint64_t rowPosition = uint64_t(r) * factor, columnPosition = uint64_t(c) * factor;
  const auto row0 = static_cast<int32_t>(rowPosition >> 16);
  const auto row1 = std::min(row0 + 1, octave.height() - 1);
  const uint64_t phi = rowPosition & 0xFFFF, gamma = columnPosition & 0xFFFF;
  const auto column = static_cast<int32_t>(columnPosition >> 16);
  const auto line = [&](int32_t j) {
    j = std::min(j, octave.width() - 1);
    return ((65536 - phi) * octave.row(row0)[j] + phi * octave.row(row1)[j]) >> 10;
  };
  return static_cast<int32_t>(((65536 - gamma) * line(column) + gamma * line(column + 1)) >> 22);
}

TEST(ScanPyramid, OctavesHalveAndDoubleAndWorkImagesResampleInFixedPoint) {
  const eim_ByteImage image = RandomImage(37, 29, 5);
  for (const float minScale : {1.37f, 2.9f, 0.7f}) {
    vlf_ScanParams params = Window20();
    params.minScale = minScale;
    params.borderWidth = 3;
    params.borderHeight = 2;
    vlf_ScanPyramid pyramid;
    pyramid.start(image, params, "vlf_ChannelDetector");
    const eim_ByteImage& octave = pyramid.octaveImage();
    if (minScale > 2) {  // one halving: rounded means of 2 x 2 blocks
      ASSERT_EQ(pyramid.octave(), 1);
      ASSERT_EQ(octave.width(), 18);
      for (int32_t i = 0; i < 14; ++i) {
        for (int32_t j = 0; j < 18; ++j) {
          const int32_t sum = image.row(2 * i)[2 * j] + image.row(2 * i)[2 * j + 1] +
                              image.row(2 * i + 1)[2 * j] + image.row(2 * i + 1)[2 * j + 1];
          ASSERT_EQ(octave.row(i)[j], (sum + 2) / 4);
        }
      }
    } else if (minScale < 1) {  // one doubling: pixels, then means of neighbours
      ASSERT_EQ(pyramid.octave(), -1);
      ASSERT_EQ(octave.width(), 74);
      EXPECT_EQ(octave.row(4)[6], image.row(2)[3]);
      EXPECT_EQ(octave.row(4)[7], (image.row(2)[3] + image.row(2)[4] + 1) / 2);
      EXPECT_EQ(octave.row(4)[73], image.row(2)[36]);
      EXPECT_EQ(octave.row(5)[7], (octave.row(4)[7] + octave.row(6)[7] + 1) / 2);
      EXPECT_EQ(octave.row(57)[10], octave.row(56)[10]);
    }
    const auto factor = static_cast<uint32_t>(
        static_cast<float>(minScale * std::pow(2.0, -pyramid.octave())) * 65536.0f);
    const eim_ByteImage& work = pyramid.workImage();
    const int32_t innerWidth = work.width() - 6, innerHeight = work.height() - 4;
    // The largest n with n * F < octave width * 65536.
    EXPECT_LT(uint64_t(innerWidth) * factor, uint64_t(octave.width()) << 16);
    EXPECT_GE(uint64_t(innerWidth + 1) * factor, uint64_t(octave.width()) << 16);
    for (int32_t r = 0; r < innerHeight; ++r) {
      for (int32_t c = 0; c < innerWidth; ++c) {
        ASSERT_EQ(work.row(r + 2)[c + 3], Resampled(octave, factor, c, r)) << minScale;
      }
    }
  }
}

TEST(ScanPyramid, AnInnerImageOfOneColumnGetsAFlatBorder) {
  vlf_ScanParams params = Window20();
  params.borderWidth = params.borderHeight = 2;
  params.borderSoftening = 0.5f;
  params.boundedByImage = false;
  params.maxScale = 1.5f;
  vlf_ScanPyramid pyramid;
  // Two columns give one inner column at scale 1.
  eim_ByteImage columns(2, 60);
  columns.fill(200);
  pyramid.start(columns, params, "vlf_ChannelDetector");
  EXPECT_EQ(pyramid.workImage().width(), 5);
  EXPECT_EQ(pyramid.workImage().row(10)[2], 200);
  EXPECT_EQ(pyramid.workImage().row(0)[2], 128);
  EXPECT_EQ(pyramid.workImage().row(10)[1], 128);
}

TEST(ScanPyramid, SectionsMoveOnlyDownAndFarEnough) {
  const eim_ByteImage image = RandomImage(60, 90, 4);
  vlf_ScanParams params = Window20();
  params.sectionHeight = 30;
  vlf_ScanPyramid pyramid;
  pyramid.start(image, params, "vlf_ChannelDetector");
  const int32_t height = pyramid.workImage().height();
  pyramid.requestRows(20, 20);
  EXPECT_EQ(pyramid.firstRow(), 20);
  EXPECT_TOOLKIT_ERROR(pyramid.requestRows(5, 20),
                       "blf_ChannelDetector_updateIntImageSection:\nsection shift (-15) zero or "
                       "negative");
  EXPECT_TOOLKIT_ERROR(pyramid.requestRows(height - 10, 20), "insufficient section shift");
  EXPECT_EQ(pyramid.firstRow(), height - 30);
}

}  // namespace
}  // namespace pictor
