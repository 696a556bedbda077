#include "pictor/face_toolkit/vpf/sat_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/vpf/rect_feature.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

eim_ByteImage Ramp(int width, int height) {
  eim_ByteImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.row(y)[x] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
  }
  return image;
}

vpf_SatScanner Scanner(int border) {
  vpf_SatScanner scanner;
  scanner.patchWidthE = 8;
  scanner.patchHeightE = 6;
  scanner.borderWidthE = scanner.borderHeightE = border;
  scanner.maxScaleE = -1;
  return scanner;
}

TEST(SatScanner, AtScaleOneKeepsThePictureInsideAGreyFrame) {
  const vpf_SatScanner scanner = Scanner(2);
  const eim_ByteImage image = Ramp(40, 30);
  scanner.assign(image, ets_IntRect());
  ASSERT_EQ(scanner.workWidth(), 40 + 4);
  ASSERT_EQ(scanner.workHeight(), 30 + 4);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(scanner.workImage()[(y + 2) * scanner.workWidth() + x + 2], image.row(y)[x]);
    }
  }
  const uint8_t* work = scanner.workImage();
  EXPECT_EQ(work[0], 128);
  EXPECT_EQ(work[scanner.workWidth() * 2 + 1], 128);
  EXPECT_EQ(work[scanner.workWidth() * 5 + 7], image.row(3)[5]);
  // Every window sum agrees with one counted directly.
  for (int y : {0, 3, scanner.workHeight() - 6}) {
    for (int x : {0, 5, scanner.workWidth() - 8}) {
      uint32_t sum = 0, squares = 0, direct = 0, directSquares = 0;
      scanner.windowSums(x, y, sum, squares);
      for (int v = y; v < y + 6; ++v) {
        for (int u = x; u < x + 8; ++u) {
          const uint32_t pixel = work[v * scanner.workWidth() + u];
          direct += pixel;
          directSquares += pixel * pixel;
        }
      }
      EXPECT_EQ(sum, direct);
      EXPECT_EQ(squares, directSquares);
    }
  }
}

TEST(SatScanner, WalksEveryWindowThatFitsAndScalesWithinTheirLimits) {
  const vpf_SatScanner scanner = Scanner(0);
  scanner.assign(Ramp(40, 30), ets_IntRect());
  // Windows from the first to the last column and row, both edges alike.
  const int columns = scanner.workWidth() - 8 + 1, rows = scanner.workHeight() - 6 + 1;
  EXPECT_EQ(scanner.windowCount(), columns * rows);
  int visited = 1;
  while (scanner.next()) ++visited;
  EXPECT_EQ(visited, columns * rows);
  EXPECT_EQ(scanner.x() + 8, scanner.workWidth());
  EXPECT_EQ(scanner.y() + 6, scanner.workHeight());
  EXPECT_TRUE(scanner.goTo(columns - 1, rows - 1));
  EXPECT_FALSE(scanner.goTo(columns, 0));
  EXPECT_FALSE(scanner.goTo(0, rows));
  EXPECT_EQ(scanner.uls(), ets_Float3DVec(columns - 1, rows - 1, 1));

  // Scales rise until the image holds no more than a window and a pixel.
  int scales = 1;
  while (scanner.nextScale()) ++scales;
  EXPECT_EQ(scales, 16);  // 1.1^15 < 30 / 7 <= 1.1^16
  EXPECT_LT(scanner.scale(), 30.0f / 7);
  // Every scale is resized from the whole picture, its sides rounded to nearest.
  EXPECT_EQ(scanner.workHeight(), 7);  // 30 / 1.1^15 = 7.18
  EXPECT_EQ(scanner.workWidth(), 10);  // 40 / 1.1^15 = 9.58
  EXPECT_TRUE(scanner.goToScale(scanner.scale()));
  EXPECT_TOOLKIT_ERROR(scanner.goToScale(1), "can only handle increasing scales");
}

TEST(SatScanner, RefusesScalesThatDoNotGrow) {
  vpf_SatScanner scanner = Scanner(0);
  scanner.scaleStepE = 1;
  scanner.assign(Ramp(40, 30), ets_IntRect());
  EXPECT_TOOLKIT_ERROR(scanner.nextScale(), "does not enlarge");
  scanner.minScaleE = 0.5f;
  EXPECT_TOOLKIT_ERROR(scanner.assign(Ramp(40, 30), ets_IntRect()), "< 1.0 is not allowed");
  scanner.minScaleE = 1;
  scanner.borderHeightE = 32;
  EXPECT_TOOLKIT_ERROR(scanner.assign(Ramp(40, 30), ets_IntRect()), "borderHeightE >= 32");
}

TEST(SatScanner, RefusesWindowsAndBordersThatNoPictureCanUse) {
  struct Case {
    int patchWidth, patchHeight, borderWidth;
  };
  for (const Case c :
       {Case{8, 6, 9}, Case{8, 6, 1100000000}, Case{32768, 6, 0}, Case{8, 2147483647, 0}}) {
    vpf_SatScanner scanner = Scanner(0);
    scanner.patchWidthE = c.patchWidth;
    scanner.patchHeightE = c.patchHeight;
    scanner.borderWidthE = c.borderWidth;
    EXPECT_TOOLKIT_ERROR(scanner.assign(Ramp(40, 30), ets_IntRect()), "is not allowed");
  }
  vpf_SatScanner creeping = Scanner(0);
  creeping.scaleStepE = 1.0001f;  // once millions of scales, each scanned
  EXPECT_TOOLKIT_ERROR(creeping.assign(Ramp(40, 30), ets_IntRect()), "more than 1000 scales");
  vpf_SatScanner scanner = Scanner(0);
  scanner.borderWidthE = 8;
  scanner.assign(Ramp(40, 30), ets_IntRect());
  EXPECT_EQ(scanner.workWidth(), 40 + 16);
}

// The standard deviation of the w x h block of the picture at (x, y), counted directly.
double Deviation(const eim_ByteImage& image, int x, int y, int w, int h) {
  double sum = 0, squares = 0;
  for (int v = y; v < y + h; ++v) {
    for (int u = x; u < x + w; ++u) {
      const double pixel = image.row(v)[u];
      sum += pixel;
      squares += pixel * pixel;
    }
  }
  const double n = static_cast<double>(w) * h;
  return std::sqrt(squares / n - (sum / n) * (sum / n));
}

// A window normalised by its inner area takes the deviation of that area alone: on a frame of
// strong contrast around a nearly flat inside the two differ fivefold, and a contrast limit
// judges the inside too.
TEST(SatScanner, NormalisesByTheInnerAreaOfTheWindowWhenAskedTo) {
  eim_ByteImage image(8, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool frame = x == 0 || y == 0 || x == 7 || y == 5;
      image.row(y)[x] = static_cast<uint8_t>(frame ? (x + y) % 2 * 200 : 100 + (x + y) % 2 * 10);
    }
  }
  const double inner = Deviation(image, 1, 1, 6, 4);
  const double whole = Deviation(image, 0, 0, 8, 6);
  ASSERT_GT(whole, 5 * inner);
  for (const int inset : {0, 1}) {
    vpf_SatScanner scanner = Scanner(0);
    scanner.devInsetE = inset;
    scanner.assign(image, ets_IntRect());
    ASSERT_EQ(scanner.windowCount(), 1);
    EXPECT_NEAR(scanner.windowInvDev(0), 1 / (inset ? inner : whole), 1e-5) << inset;
    // A limit between the two variances (times the squared pixel count) passes only the frame.
    const double count = inset ? 24 : 48;
    const double between = 2 * inner * inner * count * count;
    EXPECT_EQ(scanner.windowInvDev(static_cast<float>(between)) < 0, inset == 1) << inset;
  }
  // An inset must leave an inner area; one whose double lies past the integer range is refused
  // too, rather than wrapping round to pass and normalising by pixels outside the image.
  vpf_SatScanner scanner = Scanner(0);
  for (const int32_t inset : {3, -1, 1851880563, INT32_MAX}) {
    scanner.devInsetE = inset;
    EXPECT_TOOLKIT_ERROR(scanner.assign(image, ets_IntRect()), "leaves no inner area");
  }
}

// The grey value of `image` at (x, y) of a copy resized to width x height, bilinear with the pixel
// centres aligned, in exact arithmetic: the plain form of the scanner's fixed-point resizing.
double CentredSample(const eim_ByteImage& image, int width, int height, int x, int y) {
  const auto at = [](int i, int target, int source, int& first, double& fraction) {
    const double position = (i + 0.5) * source / target - 0.5;
    first = static_cast<int>(std::floor(position));
    fraction = position - first;
    if (first < 0) first = 0, fraction = 0;
    if (first >= source - 1) first = source - 1, fraction = 0;
  };
  int x0 = 0, y0 = 0;
  double fx = 0, fy = 0;
  at(x, width, image.width(), x0, fx);
  at(y, height, image.height(), y0, fy);
  const int x1 = std::min(x0 + 1, image.width() - 1), y1 = std::min(y0 + 1, image.height() - 1);
  const auto row = [&](int r) { return (1 - fx) * image.row(r)[x0] + fx * image.row(r)[x1]; };
  return (1 - fy) * row(y0) + fy * row(y1);
}

eim_ByteImage Noise(int width, int height, uint32_t seed) {
  eim_ByteImage image(width, height);
  for (int i = 0; i < width * height; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image.data()[i] = static_cast<uint8_t>(seed >> 24);
  }
  return image;
}

// Each scale is the whole picture resized with its pixel centres aligned, whatever the scale:
// no copy halved beforehand, no sample taken from the corner.
TEST(SatScanner, ResizesTheWholePictureAtEveryScaleWithPixelCentresAligned) {
  vpf_SatScanner scanner = Scanner(1);
  scanner.scaleStepE = 1.3f;
  const eim_ByteImage image = Noise(97, 83, 7);
  scanner.assign(image, ets_IntRect());
  int scales = 0;
  do {
    const float scale = scanner.scale();
    const int width = scanner.workWidth() - 2, height = scanner.workHeight() - 2;
    ASSERT_EQ(width, std::lround(97 / scale)) << scale;
    ASSERT_EQ(height, std::lround(83 / scale)) << scale;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int pixel = scanner.workImage()[(y + 1) * scanner.workWidth() + x + 1];
        // The weights are rounded to 1/256, which moves a sample by less than one grey level.
        ASSERT_NEAR(pixel, CentredSample(image, width, height, x, y), 1.0)
            << "scale " << scale << " at " << x << " " << y;
      }
    }
    ++scales;
  } while (scanner.nextScale());
  EXPECT_EQ(scales, 10);  // 1.3^9 < 97 / 9 <= 1.3^10

  // By hand: halving 4 x 2 pixels takes the mean of each 2 x 2 block, rounded half up.
  eim_ByteImage block(4, 2);
  const uint8_t pixels[] = {0, 255, 10, 21, 1, 0, 10, 20};
  std::copy(pixels, pixels + 8, block.data());
  uint8_t halved[2] = {};
  vpf_ResizeBuffers buffers;
  vpf_resizeCentred(block, 2, 1, halved, 2, buffers);
  EXPECT_EQ(halved[0], 64);  // 256 / 4
  EXPECT_EQ(halved[1], 15);  // 61 / 4 = 15.25
}

// The resizing keeps the two source rows that it last resampled along the row and reuses them for
// the next target rows; every pixel must still be what resampling both of its rows anew gives, in
// the same fixed point. Sizes up and down, one row or column, and the buffers of a larger size
// kept for the next.
TEST(SatScanner, ResizesEachRowAsIfItsSourceRowsWereResampledAnew) {
  struct Size {
    int sourceWidth, sourceHeight, width, height;
  };
  const Size sizes[] = {{97, 83, 74, 63}, {97, 83, 49, 42}, {97, 83, 30, 9},  {1, 40, 1, 17},
                        {40, 1, 17, 1},   {1, 1, 3, 5},     {5, 7, 13, 29},   {64, 64, 63, 33},
                        {3, 50, 2, 50},   {50, 3, 50, 2},   {24, 25, 24, 25}, {2, 2, 0, 0}};
  vpf_ResizeBuffers buffers;
  uint32_t seed = 5;
  for (const Size& size : sizes) {
    const eim_ByteImage image = Noise(size.sourceWidth, size.sourceHeight, ++seed);
    const int stride = size.width + 3;
    std::vector<uint8_t> resized(static_cast<size_t>(stride) * size.height + 1, 9);
    vpf_resizeCentred(image, size.width, size.height, resized.data(), stride, buffers);
    std::vector<vpf_ResizeTap> columns, rows;
    vpf_centredTaps(size.sourceWidth, size.width, columns);
    vpf_centredTaps(size.sourceHeight, size.height, rows);
    for (int y = 0; y < size.height; ++y) {
      const auto alongRow = [&](int row, int x) {
        const vpf_ResizeTap& c = columns[x];
        return uint32_t{c.firstWeight} * image.row(row)[c.first] +
               uint32_t{c.secondWeight} * image.row(row)[c.second];
      };
      for (int x = 0; x < size.width; ++x) {
        const vpf_ResizeTap& r = rows[y];
        const uint32_t sum = r.firstWeight * alongRow(r.first, x) +
                             r.secondWeight * alongRow(r.second, x) + 256 * 256 / 2;
        ASSERT_EQ(resized[y * stride + x], sum >> 16)
            << size.sourceWidth << " x " << size.sourceHeight << " to " << size.width << " x "
            << size.height << " at " << x << " " << y;
      }
      // What lies between the rows is not written.
      for (int x = size.width; x < stride && y + 1 < size.height; ++x) {
        ASSERT_EQ(resized[y * stride + x], 9);
      }
    }
  }
}

TEST(SatScanner, HalvesByRoundedBlockMeans) {
  eim_ByteImage image(3, 3);
  const uint8_t pixels[] = {1, 2, 9, 3, 5, 9, 9, 9, 9};
  std::copy(pixels, pixels + 9, image.data());
  vbf_halveImage(image);
  ASSERT_EQ(image.width(), 1);
  ASSERT_EQ(image.height(), 1);
  EXPECT_EQ(image.data()[0], 3);  // (1 + 2 + 3 + 5 + 2) >> 2
}

}  // namespace
}  // namespace pictor
