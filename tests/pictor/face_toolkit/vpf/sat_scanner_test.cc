#include "pictor/face_toolkit/vpf/sat_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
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

// At scale 1 every sample lies on a source pixel; the last column and row, after which no sample
// lies inside the picture, are left out.
TEST(SatScanner, AtScaleOneKeepsThePictureInsideAGreyFrame) {
  const vpf_SatScanner scanner = Scanner(2);
  const eim_ByteImage image = Ramp(40, 30);
  scanner.assign(image, ets_IntRect());
  ASSERT_EQ(scanner.workWidth(), 39 + 4);
  ASSERT_EQ(scanner.workHeight(), 29 + 4);
  EXPECT_EQ(scanner.workImage()[(29 + 2) * scanner.workWidth() + 10], 128);
  EXPECT_EQ(scanner.workImage()[10 * scanner.workWidth() + 39 + 2], 128);
  for (int y = 0; y < 29; ++y) {
    for (int x = 0; x < 39; ++x) {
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

TEST(SatScanner, WalksTheWindowsShortOfTheLastColumnAndRowAndScalesWithinTheirLimits) {
  const vpf_SatScanner scanner = Scanner(0);
  scanner.assign(Ramp(40, 30), ets_IntRect());
  const int columns = scanner.workWidth() - 8, rows = scanner.workHeight() - 6;
  EXPECT_EQ(scanner.windowCount(), columns * rows);
  int visited = 1;
  while (scanner.next()) ++visited;
  EXPECT_EQ(visited, columns * rows);
  // The end of the scale keeps the last position.
  EXPECT_EQ(scanner.x(), columns - 1);
  EXPECT_EQ(scanner.y(), rows - 1);
  EXPECT_FALSE(scanner.next());
  EXPECT_EQ(scanner.x(), columns - 1);
  // goTo also reaches the window flush with the last column, not the one flush with the last row.
  EXPECT_TRUE(scanner.goTo(columns, rows - 1));
  EXPECT_EQ(scanner.uls(), ets_Float3DVec(columns, rows - 1, 1));
  EXPECT_FALSE(scanner.goTo(columns + 1, 0));
  EXPECT_FALSE(scanner.goTo(0, rows));
  EXPECT_FALSE(scanner.goTo(-1, 0));
  EXPECT_EQ(scanner.uls(), ets_Float3DVec(columns, rows - 1, 1));

  // Scales rise until the image holds no more than a window and a pixel.
  int scales = 1;
  while (scanner.nextScale()) ++scales;
  EXPECT_EQ(scales, 16);  // 1.1^15 < 30 / 7 <= 1.1^16
  EXPECT_LT(scanner.scale(), 30.0f / 7);
  // 1.1^15 = 4.177 resamples the picture halved twice, 10 x 7 pixels, by 1.044: 9 x 6 samples,
  // and no window left to scan at the last scale.
  EXPECT_EQ(scanner.workWidth(), 9);
  EXPECT_EQ(scanner.workHeight(), 6);
  EXPECT_EQ(scanner.windowCount(), 0);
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

TEST(SatScanner, ScansEveryScaleOfAFineStep) {
  // A step of 1.001 from scale 1 to 6: 1793 scales.
  vpf_SatScanner scanner = Scanner(0);
  scanner.minScaleE = 1;
  scanner.maxScaleE = 6;
  scanner.scaleStepE = 1.001f;
  scanner.assign(Ramp(60, 50), ets_IntRect());
  int32_t scales = 1;
  float last = scanner.scale();
  while (scanner.nextScale()) {
    ++scales;
    last = scanner.scale();
  }
  EXPECT_EQ(scales, 1793);
  EXPECT_LT(last, 6.0f);
  EXPECT_GE(last * 1.001f, 6.0f);
}

TEST(SatScanner, RefusesWindowsAndBordersThatNoPictureCanUse) {
  struct Case {
    int patchWidth, patchHeight, borderWidth;
  };
  for (const Case c :
       {Case{8, 6, 41}, Case{8, 6, 1100000000}, Case{32768, 6, 0}, Case{8, 2147483647, 0}}) {
    vpf_SatScanner scanner = Scanner(0);
    scanner.patchWidthE = c.patchWidth;
    scanner.patchHeightE = c.patchHeight;
    scanner.borderWidthE = c.borderWidth;
    EXPECT_TOOLKIT_ERROR(scanner.assign(Ramp(40, 30), ets_IntRect()), "is not allowed");
  }
  // A border as wide as the picture, past the window, is scanned.
  vpf_SatScanner scanner = Scanner(0);
  scanner.borderWidthE = 40;
  scanner.assign(Ramp(40, 30), ets_IntRect());
  EXPECT_EQ(scanner.workWidth(), 39 + 80);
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

// A window is normalised by the deviation of all its pixels: on a frame of strong contrast around
// a nearly flat inside, the frame decides both the normalisation and the contrast test.
TEST(SatScanner, NormalisesByTheDeviationOfTheWholeWindow) {
  // One window at scale 1 takes a picture a column and a row larger; they lie outside it.
  eim_ByteImage image(10, 8);
  image.fill(0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool frame = x == 0 || y == 0 || x == 7 || y == 5;
      image.row(y)[x] = static_cast<uint8_t>(frame ? (x + y) % 2 * 200 : 100 + (x + y) % 2 * 10);
    }
  }
  const double inner = Deviation(image, 1, 1, 6, 4);
  const double whole = Deviation(image, 0, 0, 8, 6);
  ASSERT_GT(whole, 5 * inner);
  vpf_SatScanner scanner = Scanner(0);
  scanner.assign(image, ets_IntRect());
  ASSERT_EQ(scanner.windowCount(), 1);
  EXPECT_NEAR(scanner.windowInvDev(0), 1 / whole, 1e-5);
  // A limit between the inside's variance and the window's (times the squared pixel count) passes
  // the window.
  const double between = 2 * inner * inner * 48 * 48;
  EXPECT_GT(scanner.windowInvDev(static_cast<float>(between)), 0);
  EXPECT_LT(scanner.windowInvDev(static_cast<float>(whole * whole * 48 * 48 * 1.01)), 0);
}

eim_ByteImage Noise(int width, int height, uint32_t seed) {
  eim_ByteImage image(width, height);
  for (int i = 0; i < width * height; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image.data()[i] = static_cast<uint8_t>(seed >> 24);
  }
  return image;
}

// Above each power of two the scale resamples the picture halved once more, from its corner, in
// steps of at most two pixels: each sample the bilinear mean of the halved copy at i * step. The
// 16.16 step truncates the scale.
TEST(SatScanner, ResamplesTheHalvedPictureFromItsCornerAtEveryScale) {
  vpf_SatScanner scanner = Scanner(1);
  scanner.scaleStepE = 1.3f;
  const eim_ByteImage image = Noise(97, 83, 7);
  scanner.assign(image, ets_IntRect());
  int scales = 0;
  do {
    const float scale = scanner.scale();
    eim_ByteImage halved = image;
    int halvings = 0;
    while (scale > std::ldexp(1.0f, halvings + 1)) {
      vbf_halveImage(halved);
      ++halvings;
    }
    const auto step = static_cast<uint32_t>(scale / std::ldexp(1.0, halvings) * 65536.0);
    ASSERT_GT(step, 65535u);
    ASSERT_LE(step, 2u * 65536u);
    const double pitch = step / 65536.0;
    const int width = scanner.workWidth() - 2, height = scanner.workHeight() - 2;
    // As many samples as lie inside the halved picture with a step to spare.
    ASSERT_LT(width * pitch, halved.width()) << scale;
    ASSERT_GE((width + 1) * pitch, halved.width()) << scale;
    ASSERT_LT(height * pitch, halved.height()) << scale;
    ASSERT_GE((height + 1) * pitch, halved.height()) << scale;
    for (int y = 0; y < height; ++y) {
      const double v = y * pitch;
      const int y0 = static_cast<int>(v);
      for (int x = 0; x < width; ++x) {
        const double u = x * pitch;
        const int x0 = static_cast<int>(u);
        const auto at = [&](int dx, int dy) {
          return static_cast<double>(halved.row(y0 + dy)[x0 + dx]);
        };
        const double fx = u - x0, fy = v - y0;
        const double sample = (1 - fy) * ((1 - fx) * at(0, 0) + fx * at(1, 0)) +
                              fy * ((1 - fx) * at(0, 1) + fx * at(1, 1));
        const int pixel = scanner.workImage()[(y + 1) * scanner.workWidth() + x + 1];
        // Both fixed-point steps truncate: the row buffer by less than 1/64 of a grey level, the
        // pixel by less than one.
        ASSERT_LE(pixel, sample + 1e-9) << "scale " << scale << " at " << x << " " << y;
        ASSERT_GT(pixel, sample - 1 - 1.0 / 64) << "scale " << scale << " at " << x << " " << y;
      }
    }
    ++scales;
  } while (scanner.nextScale());
  EXPECT_EQ(scales, 10);  // 1.3^9 < 97 / 9 <= 1.3^10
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

// The library makes every concrete class of its table by id, names the abstract rows and refuses
// ids beyond the table with the id; starting it twice registers it once.
TEST(PatchFeatureLibrary, CreatesItsConcreteClassesOnly) {
  vpf_initLib();
  vpf_initLib();
  constexpr uint32_t kFirst = 0x41C000;
  for (uint32_t n = 2; n < 23; ++n) {
    SCOPED_TRACE(n);
    const std::unique_ptr<ebs_Object> created(vpf_create(kFirst + n));
    EXPECT_EQ(created->classId().id(), kFirst + n);
  }
  for (const char* name : {"vpf_NoClass", "vpf_Feature"}) {
    EXPECT_TOOLKIT_ERROR(vpf_create(ebs_classId(name).id()),
                         std::string("ebs_Object* vpf_create( uint32 classIdA ): creation of "
                                     "class '") +
                             name + "' is disabled or not implemented");
  }
  EXPECT_EQ(ebs_classId("vpf_EigenShapeMap").id(), kFirst + 22);
  EXPECT_TOOLKIT_ERROR(vpf_create(kFirst + 23),
                       "ebs_Object* vpf_create( uint32 classIdA ): cannot create class of type "
                       "number '4309015' class is not registred");
}

}  // namespace
}  // namespace pictor
