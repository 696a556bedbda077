#include "pictor/face_toolkit/vbf/scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

eim_ByteImage RandomImage(int width, int height, unsigned seed) {
  std::mt19937 engine(seed);
  eim_ByteImage image(width, height);
  for (int i = 0; i < width * height; ++i) image.data()[i] = static_cast<uint8_t>(engine() % 256);
  return image;
}

// The bit of pixel (x, y) of a w x h image from the box means, pixels outside counting 0.
int BoxBit(const eim_ByteImage& image, int w, int h, int x, int y, int outer, int inner) {
  const auto box = [&](int radius) {
    int64_t sum = 0;
    for (int v = y - radius; v <= y + radius; ++v) {
      for (int u = x - radius; u <= x + radius; ++u) {
        if (u >= 0 && v >= 0 && u < w && v < h) sum += image.at(u, v);
      }
    }
    return sum;
  };
  const int64_t o = 2 * outer + 1, i = 2 * inner + 1;
  return box(inner) * o * o > box(outer) * i * i ? 1 : 0;
}

TEST(BitScanner, BitsCompareTheInnerAndOuterBoxMeansInsideTheBorders) {
  const eim_ByteImage image = RandomImage(50, 40, 1);
  for (const auto& [outer, inner] : std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 1}}) {
    SCOPED_TRACE(outer);
    vbf_Scanner scanner;
    scanner.patchWidthE = 8;
    scanner.patchHeightE = 8;
    scanner.borderWidthE = 2;
    scanner.borderHeightE = 3;
    scanner.init(image, vbf_BitParam(outer, inner));
    // At scale 1 the scaled image is the picture less its last row and column.
    ASSERT_EQ(scanner.bitWidth(), 49 + 4);
    ASSERT_EQ(scanner.bitHeight(), 39 + 6);
    for (int y = 0; y < scanner.bitHeight(); ++y) {
      for (int x = 0; x < scanner.bitWidth(); ++x) {
        const bool inside = x >= 2 && y >= 3 && x < 51 && y < 42;
        const int expected = inside ? BoxBit(image, 49, 39, x - 2, y - 3, outer, inner) : 0;
        const int actual = (scanner.bits().word(y >> 5, x) >> (y & 31)) & 1;
        ASSERT_EQ(actual, expected) << x << ", " << y;
      }
    }
  }
}

TEST(BitScanner, WindowWordsHoldTheWindowRowsAndStridesLeaveZeros) {
  const eim_ByteImage image = RandomImage(40, 90, 2);
  for (int stride : {1, 3, 5}) {
    SCOPED_TRACE(stride);
    vbf_Scanner scanner;
    scanner.patchWidthE = 4;
    scanner.patchHeightE = 24;
    scanner.init(image, vbf_BitParam(1, 0));
    do {
      for (int k = 0; k < 4; ++k) {
        const int column = scanner.x() + k;
        const uint32_t full = scanner.bits().windowWord(scanner.y(), column);
        const uint32_t word = scanner.windowWords()[k];
        // Moves by more than one row may leave rows at 0, but never set one; a move onto a word
        // boundary starts afresh.
        if (stride == 1 || (scanner.y() & 31) == 0) {
          ASSERT_EQ(word, full);
        } else {
          ASSERT_EQ(word & ~full, 0u);
        }
      }
    } while (scanner.next(stride));
  }
}

TEST(BitScanner, EnlargingScalesStayInsideThePicture) {
  // Run under the address sanitizer: the last samples pair with the picture's last pixel.
  vbf_Scanner scanner;
  scanner.patchWidthE = 8;
  scanner.patchHeightE = 8;
  scanner.minScaleE = 0.37f;
  scanner.scaleStepE = 1.5f;
  scanner.init(RandomImage(30, 20, 3), vbf_BitParam(1, 0));
  EXPECT_GT(scanner.bitWidth(), 75);
  int scales = 1;
  while (scanner.nextScale()) ++scales;
  EXPECT_GT(scales, 3);
}

TEST(BitScanner, AStepOfZeroScansOneScaleAndAStepThatDoesNotGrowThrows) {
  vbf_Scanner scanner;
  scanner.patchWidthE = 8;
  scanner.patchHeightE = 8;
  scanner.scaleStepE = 0;
  scanner.init(RandomImage(40, 40, 4), vbf_BitParam(1, 0));
  EXPECT_FALSE(scanner.nextScale());
  scanner.scaleStepE = 1;
  scanner.init(RandomImage(40, 40, 4), vbf_BitParam(1, 0));
  EXPECT_TOOLKIT_ERROR(scanner.nextScale(), "does not enlarge the scale");
  scanner.scaleStepE = 0.9f;
  EXPECT_TOOLKIT_ERROR(scanner.nextScale(), "does not enlarge the scale");
  // A range of one scale ends after it, whatever the step.
  scanner.minScaleE = 1.5f;
  scanner.maxScaleE = 1.5f;
  for (float step : {0.5f, 0.9f, 1.0f}) {
    scanner.scaleStepE = step;
    scanner.init(RandomImage(40, 40, 4), vbf_BitParam(1, 0));
    EXPECT_FALSE(scanner.nextScale()) << step;
  }
}

TEST(BitScanner, RefusesRadiiBordersAndPicturesThatDoNotFit) {
  vbf_Scanner scanner;
  scanner.patchWidthE = 8;
  scanner.patchHeightE = 8;
  EXPECT_TOOLKIT_ERROR(scanner.init(RandomImage(40, 40, 5), vbf_BitParam(1, 1)),
                       " outer radius <= inner radius");
  EXPECT_TOOLKIT_ERROR(scanner.init(RandomImage(6, 40, 5), vbf_BitParam(3, 0)),
                       " scaled image is too small");
  scanner.borderHeightE = 31;
  scanner.init(RandomImage(40, 40, 5), vbf_BitParam(1, 0));
  scanner.borderHeightE = 32;
  EXPECT_TOOLKIT_ERROR(scanner.init(RandomImage(40, 40, 5), vbf_BitParam(1, 0)),
                       " borderHeightE >= 32");
  scanner.borderHeightE = 0;
  // A border may be as wide as the window or the picture, not wider than both.
  scanner.borderWidthE = 40;
  scanner.init(RandomImage(40, 40, 5), vbf_BitParam(1, 0));
  scanner.borderWidthE = 41;
  EXPECT_TOOLKIT_ERROR(scanner.init(RandomImage(40, 40, 5), vbf_BitParam(1, 0)),
                       "wider than the window and the picture");
  scanner.borderWidthE = 0;
  scanner.patchWidthE = 2147483647;
  EXPECT_TOOLKIT_ERROR(scanner.init(RandomImage(40, 40, 5), vbf_BitParam(1, 0)), "does not fit");
}

TEST(BitScanner, ScansEveryScaleOfAFineStep) {
  // A step of 1.001 from scale 1 to 6: 1793 scales, each a bit image of the picture.
  vbf_Scanner scanner;
  scanner.patchWidthE = 8;
  scanner.patchHeightE = 8;
  scanner.minScaleE = 1;
  scanner.maxScaleE = 6;
  scanner.scaleStepE = 1.001f;
  scanner.init(RandomImage(60, 60, 6), vbf_BitParam(1, 0));
  int32_t scales = 1;
  float last = scanner.scale();
  while (scanner.nextScale()) {
    ++scales;
    last = scanner.scale();
  }
  EXPECT_EQ(scales, 1793);
  EXPECT_LT(last, 6.0f);
  EXPECT_GE(last * 1.001f, 6.0f);
  // The last scale's bits cover the picture shrunk about 6 times.
  EXPECT_EQ(scanner.bitWidth(), 10);
}

TEST(BitScanner, ANewBitParameterRebuildsTheWholeScale) {
  vbf_Scanner scanner;
  scanner.patchWidthE = scanner.patchHeightE = 8;
  scanner.init(RandomImage(40, 40, 5), vbf_BitParam(1, 0));
  const int32_t whole = scanner.windowCount();
  scanner.setRegion(ets_IntRect(0, 0, 12, 12));
  scanner.setBitParam(vbf_BitParam(1, 0));  // the same: the region stays
  EXPECT_EQ(scanner.windowCount(), 16);
  scanner.setBitParam(vbf_BitParam(2, 0));
  EXPECT_EQ(scanner.windowCount(), whole);

  // At scale 1.5 an 11 pixel row gives 7 samples, none dropped: a 7 pixel outer box is refused
  // as it is when the scale is built.
  vbf_Scanner narrow;
  narrow.patchWidthE = narrow.patchHeightE = 4;
  narrow.minScaleE = 1.5f;
  narrow.init(RandomImage(11, 40, 5), vbf_BitParam(1, 0));
  EXPECT_TOOLKIT_ERROR(narrow.setBitParam(vbf_BitParam(3, 0)), " scaled image is too small");
  EXPECT_TOOLKIT_ERROR(narrow.init(RandomImage(11, 40, 5), vbf_BitParam(3, 0)),
                       " scaled image is too small");

  // A scale that could not be built has no step to resample with: a new parameter is refused as
  // building it was.
  vbf_Scanner tiny;
  tiny.minScaleE = tiny.maxScaleE = 1e-9f;
  EXPECT_TOOLKIT_ERROR(tiny.init(RandomImage(40, 40, 5), vbf_BitParam(1, 0)), "cannot be scanned");
  EXPECT_TOOLKIT_ERROR(tiny.setBitParam(vbf_BitParam(2, 0)), "cannot be scanned");
}

TEST(BitScanner, GoesToWindowsAndScalesOnlyForward) {
  vbf_Scanner scanner;
  scanner.patchWidthE = 8;
  scanner.patchHeightE = 8;
  scanner.maxScaleE = -1;
  scanner.init(RandomImage(41, 41, 6), vbf_BitParam(1, 0));
  // next() stops one position short of the last column and row; goTo still reaches that column
  // but not that row.
  const int columns = scanner.bitWidth() - 8, rows = scanner.bitHeight() - 8;
  EXPECT_EQ(scanner.windowCount(), columns * rows);
  int visited = 1;
  while (scanner.next(1)) ++visited;
  EXPECT_EQ(visited, columns * rows);
  EXPECT_EQ(scanner.x(), columns - 1);
  EXPECT_EQ(scanner.y(), rows - 1);
  EXPECT_TRUE(scanner.goTo(columns, 0));
  EXPECT_FALSE(scanner.goTo(columns + 1, 0));
  EXPECT_FALSE(scanner.goTo(0, rows));
  EXPECT_TRUE(scanner.goTo(0, rows - 1));
  EXPECT_FALSE(scanner.goTo(-1, 0));
  EXPECT_TRUE(scanner.goTo(3, 7));
  EXPECT_EQ(scanner.positionIndex(), 7 * scanner.bitWidth() + 3);
  EXPECT_EQ(scanner.uls(scanner.positionIndex()), ets_Float3DVec(3, 7, 1));
  scanner.setRegion(ets_IntRect(2, 2, 20, 20));
  EXPECT_TOOLKIT_ERROR(scanner.goTo(3, 3), "(sub-) scan region was specified");

  EXPECT_TRUE(scanner.goToScale(2));
  EXPECT_TOOLKIT_ERROR(scanner.goToScale(1.5f), "can only handle increasing scales");
  // 41 / 9 is the largest scale: goToScale reaches it.
  EXPECT_TRUE(scanner.goToScale(41.0f / 9));
  EXPECT_FALSE(scanner.goToScale(4.6f));
}

TEST(BitScanner, RemovesTheWeakerOfOverlappingWindows) {
  vbf_Scanner scanner;
  scanner.patchWidthE = 10;
  scanner.patchHeightE = 10;
  scanner.init(RandomImage(60, 60, 7), vbf_BitParam(1, 0));
  const int32_t w = scanner.bitWidth();
  ebs_IntArr indices{5 * w + 5, 6 * w + 6, 30 * w + 30, 5 * w + 14};
  ebs_FloatArr activities{0.5f, 0.9f, 0.1f, 0.2f};
  // Threshold 0: any shared pixel is too much.
  EXPECT_EQ(scanner.removeOverlaps(0, indices, activities), 2);
  EXPECT_EQ(indices[0], 6 * w + 6);
  EXPECT_EQ(indices[1], 30 * w + 30);
  ebs_IntArr all{5 * w + 5, 6 * w + 6};
  ebs_FloatArr both{0.5f, 0.9f};
  EXPECT_EQ(scanner.removeOverlaps(1, all, both), 2);
  // A threshold far below 0 lets no other window stay, however far away.
  ebs_IntArr far{5 * w + 5, 30 * w + 30};
  ebs_FloatArr weights{0.5f, 0.9f};
  EXPECT_EQ(scanner.removeOverlaps(-1e30f, far, weights), 1);
  EXPECT_EQ(far[0], 30 * w + 30);
}

TEST(BitParam, TheFirstLayoutHeldTheOuterRadiusOnly) {
  const vbf_BitParam param = Parse<vbf_BitParam>("vbf_BitParam 1.00\nradius = 4\n");
  EXPECT_EQ(param.outerRadiusE, 4);
  EXPECT_EQ(param.innerRadiusE, 0);
  EXPECT_TRUE(param.equals(vbf_BitParam(4, 0)));
  EXPECT_FALSE(param.equals(vbf_BitParam(4, 1)));
}

}  // namespace
}  // namespace pictor
