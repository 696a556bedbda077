#include <gmock/gmock.h>

#include "pictor/face_toolkit/eim/image_trafos.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;
using testing::ElementsAre;

ets_FloatVec Kernel(std::initializer_list<float> taps) {
  ets_FloatVec kernel(static_cast<int32_t>(taps.size()));
  std::copy(taps.begin(), taps.end(), kernel.begin());
  return kernel;
}

TEST(HistEqualization, SpreadsTheCumulativeHistogram) {
  auto flat = ImageOf<eim_ByteImage>({{77, 77}, {77, 77}});
  eim_HistEqualization::equalize(flat, flat);
  EXPECT_THAT(RowsOf(flat), ElementsAre(ElementsAre(255, 255), ElementsAre(255, 255)));

  const auto halves = ImageOf<eim_ByteImage>({{0, 255, 0, 255}});
  eim_ByteImage out;
  eim_HistEqualization::equalize(halves, out);
  EXPECT_THAT(RowsOf(out), ElementsAre(ElementsAre(127, 255, 127, 255)));

  // The whole image as section leaves out the last column and row from the histogram.
  const auto grid = ImageOf<eim_ByteImage>({{10, 20}, {30, 40}});
  eim_HistEqualization::equalize(grid, grid.rect(), out);
  EXPECT_THAT(RowsOf(out), ElementsAre(ElementsAre(255, 255), ElementsAre(255, 255)));

  ets_FloatPolygon sliver;
  for (const auto& [x, y] : {std::pair{0.2f, 0.2f}, std::pair{0.8f, 0.2f}, std::pair{0.5f, 0.8f}}) {
    sliver.append(ets_Float2DVec(x, y));
  }
  eim_HistEqualization::equalize(grid, sliver, out);
  EXPECT_THAT(RowsOf(out), ElementsAre(ElementsAre(0, 0), ElementsAre(0, 0)));
  EXPECT_TOOLKIT_ERROR(
      eim_HistEqualization::equalize(eim_FloatImage(), out),
      "equalize( const eim_Image&, eim_Image& ): image type \"FloatImage\" not supported");
  EXPECT_TRUE(eim_HistEqualization().isSupported(grid, out));
}

TEST(Sep2DConvolution, CorrelatesRowsThenColumnsWithAZeroBorder) {
  eim_Sep2DConvolution filter;
  filter.xKernel(Kernel({1, 1, 1}));
  filter.yKernel(Kernel({1}));
  const auto ones = ImageOf<eim_FloatImage>({{1, 1, 1, 1}});
  eim_FloatImage out;
  filter.process(ones, out);
  EXPECT_THAT(RowsOf(out), ElementsAre(ElementsAre(2, 3, 3, 2)));

  filter.xKernel(Kernel({0, 1, 0}));
  filter.yKernel(Kernel({2}));
  filter.process(ImageOf<eim_FloatImage>({{1, 2, 5}, {3, 4, 6}}), out);
  EXPECT_THAT(RowsOf(out), ElementsAre(ElementsAre(2, 4, 10), ElementsAre(6, 8, 12)));

  filter.xKernel(Kernel({1, 2, 3, 4, 5, 6, 7}));
  filter.process(ones, out);
  EXPECT_THAT(RowsOf(out), ElementsAre(ElementsAre(0, 0, 0, 0)));

  // A long kernel over a long row against a plain sum.
  filter.xKernel(Kernel({0.5f, -1, 2, 0.25f, 3, -2, 1}));
  filter.yKernel(Kernel({1}));
  eim_FloatImage row;
  row.size(12, 1);
  for (int32_t x = 0; x < 12; ++x) row.at(x, 0) = static_cast<float>(x * x % 7);
  filter.process(row, out);
  for (int32_t x = 0; x < 12; ++x) {
    double expected = 0;
    for (int32_t j = 0; j < 7; ++j) {
      const int32_t at = x - 3 + j;
      if (at >= 0 && at < 12) expected += filter.xKernel()[j] * row.at(at, 0);
    }
    EXPECT_NEAR(out.at(x, 0), expected, 1e-5) << x;
  }
  EXPECT_TOOLKIT_ERROR(filter.process(ImageOf<eim_ByteImage>({{1}}), out),
                       "inImageA (eim_ByteImage) must be eim_FloatImage");
  EXPECT_TOOLKIT_ERROR(filter.xKernel(Kernel({1, 1})), "illegal kernel size");
  EXPECT_EQ(Parse<eim_Sep2DConvolution>(TextOf(filter)).xKernel(), filter.xKernel());
}

TEST(ImageTrafos, StoreTheirParameters) {
  eim_BoundaryExtractor extractor;
  extractor.maxArcError = 3.5f;
  EXPECT_THAT(TextOf(extractor),
              testing::HasSubstr("eim_BoundaryExtractor version = 1.00 \nmax arc error = 3.5"));
  EXPECT_EQ(Parse<eim_BoundaryExtractor>(TextOf(extractor)).maxArcError, 3.5f);
  EXPECT_TOOLKIT_ERROR(
      extractor.assignFrom(eim_HistEqualization()),
      "eim_BoundaryExtractor::operator=( const ebs_Object& objectA ): cannot convert class");
}

// Each pixel's value, row by row.
class PixelList : public eim_ImageVecMap {
 public:
  void map(const eim_Image& image, ets_FloatVec& vector) const override {
    const auto& floats = static_cast<const eim_FloatImage&>(image);
    vector = ets_FloatVec(floats.size());
    std::copy(floats.data(), floats.data() + floats.size(), vector.begin());
  }
};

TEST(ImageVecMap, GivesItsVectorByValueInBothForms) {
  const auto image = ImageOf<eim_FloatImage>({{1, 2}, {3, 4}});
  const PixelList pixels;
  const eim_ImageVecMap& map = pixels;
  EXPECT_THAT(map.apply(image), ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(map.map(image), ElementsAre(1, 2, 3, 4));
}

}  // namespace
}  // namespace pictor
