#include <gmock/gmock.h>

#include "pictor/face_toolkit/eim/pyramidal_image.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Parse;
using test_support::TextOf;
using testing::ElementsAre;

ebs_UVByte Uv(int u, int v) { return {static_cast<uint8_t>(u), static_cast<uint8_t>(v)}; }
ebs_RGBByte Rgb(int r, int g, int b) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

eim_UVByteImage Chroma(int32_t width, int32_t height, ebs_UVByte value = {128, 128}) {
  eim_UVByteImage chroma;
  chroma.size(width, height);
  chroma.fill(value);
  return chroma;
}

TEST(SegmLCByteImage, ConvertsColourToLumaAndChromaAndBack) {
  const auto colour =
      ImageOf<eim_RGBByteImage>({{Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(255, 0, 0)}});
  const eim_SegmLCByteImage lc(colour);
  EXPECT_THAT(RowsOf(lc.yImage()), ElementsAre(ElementsAre(255, 0, 76)));
  EXPECT_THAT(RowsOf(lc.uvImage()),
              ElementsAre(ElementsAre(Uv(128, 128), Uv(128, 128), Uv(91, 255))));
  EXPECT_EQ(eim_yuv::colourOf(128, Uv(128, 128)), Rgb(128, 128, 128));
  EXPECT_EQ(eim_yuv::colourOf(255, Uv(128, 255)).r, 255);
  EXPECT_EQ(eim_yuv::colourOf(0, Uv(0, 128)), Rgb(0, 51, 0));

  eim_SegmLCByteImage grey(ImageOf<eim_ByteImage>({{7, 9}}));
  EXPECT_THAT(RowsOf(grey.uvImage()), ElementsAre(ElementsAre(Uv(128, 128), Uv(128, 128))));
  eim_ByteImage luma;
  luma = lc;
  EXPECT_THAT(RowsOf(luma), ElementsAre(ElementsAre(255, 0, 76)));
  EXPECT_TOOLKIT_ERROR(grey = ImageOf<eim_FloatImage>({{1}}),
                       "attempt to copy an unhandled type 'eim_FloatImage'");
}

TEST(SegmLCByteImage, AttachesPlanesWhoseSizesDifferByAPowerOfTwo) {
  eim_SegmLCByteImage lc;
  const ebs_ObjectPtr luma(ebs_ObjectPtr::adopt(new eim_ByteImage(640, 480)));
  for (const auto& [w, h, ratio] : {std::tuple{320, 240, 1}, std::tuple{160, 120, 2}}) {
    const ebs_ObjectPtr chroma(ebs_ObjectPtr::adopt(new eim_UVByteImage(w, h)));
    lc.imagePtr(luma, chroma);
    EXPECT_EQ(lc.log2SizeRatio(), ratio);
    EXPECT_EQ(&lc.uvImage(), chroma.get());
  }
  const ebs_ObjectPtr wrong(ebs_ObjectPtr::adopt(new eim_UVByteImage(320, 120)));
  EXPECT_TOOLKIT_ERROR(lc.imagePtr(luma, wrong), "failed to determine a consistent log2SizeRatio");
  EXPECT_TOOLKIT_ERROR(lc.imagePtr(wrong, wrong), "yImagePtrA is 0 or invalid");
}

TEST(SegmLCByteImage, CropsKeepingSubsampledChroma) {
  eim_SegmLCByteImage lc;
  const ebs_ObjectPtr luma(ebs_ObjectPtr::adopt(new eim_ByteImage(RandomByteImage(20, 20, 1))));
  eim_UVByteImage uv = Chroma(10, 10);
  for (int32_t i = 0; i < uv.size(); ++i) uv.data()[i] = Uv(i, 255 - i);
  const ebs_ObjectPtr chroma(ebs_ObjectPtr::adopt(new eim_UVByteImage(uv)));
  lc.imagePtr(luma, chroma);
  eim_SegmLCByteImage crop;
  crop.copy(lc, ets_IntRect(3, 5, 13, 15));
  EXPECT_EQ(crop.uvOffsetX(), 1);
  EXPECT_EQ(crop.uvOffsetY(), 1);
  EXPECT_EQ(crop.uvImage().width(), 6);
  EXPECT_EQ(crop.uvImage().height(), 6);
  EXPECT_EQ(crop.uvImage().at(0, 0), uv.at(1, 2));
  EXPECT_EQ(crop.yImage().at(0, 0), lc.yImage().at(3, 5));

  // Brought to full resolution, each chroma pixel covers the luma pixels of its block.
  eim_SegmLCByteImage full(crop);
  full.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
  EXPECT_EQ(full.uvImage().width(), 10);
  EXPECT_EQ(full.uvOffsetX(), 0);
  EXPECT_EQ(full.uvImage().at(0, 0), uv.at(1, 2));
  EXPECT_EQ(full.uvImage().at(1, 1), uv.at(2, 3));

  // A source whose chroma plane no longer fits its luma plane is refused once the crop has taken
  // the new grid and its luma pixels; its planes still fit each other, so it converts.
  lc.uvImage().size(4, 4);
  EXPECT_TOOLKIT_ERROR(crop.copy(lc, ets_IntRect(1, 0, 8, 8)),
                       "size of uvImage is not consistent with size of yImage: 4x4 versus 20x20");
  EXPECT_EQ(crop.log2SizeRatio(), 1);
  EXPECT_EQ(crop.uvOffsetX(), 1);
  EXPECT_EQ(crop.uvOffsetY(), 0);
  EXPECT_EQ(crop.width(), 7);
  EXPECT_EQ(crop.yImage().at(0, 0), lc.yImage().at(1, 0));
  EXPECT_EQ(crop.uvImage().width(), 4);
  EXPECT_EQ(crop.uvImage().height(), 4);
  crop.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
  EXPECT_EQ(crop.uvImage().width(), 7);
}

// Planes that no ratio fits: an empty luma plane beside a shifted chroma plane, a chroma plane
// larger than the luma plane, and one emptied by hand.
TEST(SegmLCByteImage, ConvertsAndHalvesWhateverItsPlanesHold) {
  eim_SegmLCByteImage lc;
  const ebs_ObjectPtr luma(ebs_ObjectPtr::adopt(new eim_ByteImage(RandomByteImage(20, 20, 1))));
  const ebs_ObjectPtr chroma(ebs_ObjectPtr::adopt(new eim_UVByteImage(Chroma(10, 10))));
  lc.imagePtr(luma, chroma);
  eim_SegmLCByteImage column;
  column.copy(lc, ets_IntRect(5, 5, 5, 9));
  EXPECT_EQ(column.uvOffsetX(), 1);
  const eim_RGBByteImage empty(column);
  EXPECT_EQ(empty.width(), 0);
  EXPECT_EQ(empty.height(), 4);

  eim_SegmLCByteImage wide(ImageOf<eim_RGBByteImage>({{Rgb(200, 40, 40), Rgb(40, 200, 40)}}));
  wide.uvImage() = Chroma(3, 2, Uv(128, 128));
  const eim_RGBByteImage grey(wide);
  EXPECT_EQ(grey.at(0, 0),
            Rgb(wide.yImage().at(0, 0), wide.yImage().at(0, 0), wide.yImage().at(0, 0)));

  wide.uvImage().size(0, 0);
  EXPECT_TOOLKIT_ERROR(eim_RGBByteImage{wide},
                       "uvImage has different size than yImage: 0x0 versus 2x1");

  // Halved, such images keep no chroma grid, having none to keep.
  eim_SegmLCByteImage half;
  half.downsampleBy2(column, eim_UV_SAMPLE_FAST);
  EXPECT_EQ(half.width(), 0);
  EXPECT_EQ(half.height(), 2);
  eim_SegmLCByteImage shifted;
  shifted.copy(lc, ets_IntRect(1, 1, 9, 9));
  shifted.uvImage().size(0, 0);
  half.downsampleBy2(shifted, eim_UV_SAMPLE_FAST);
  EXPECT_EQ(half.width(), 4);
  EXPECT_EQ(half.yImage().at(0, 0), (shifted.yImage().at(0, 0) + shifted.yImage().at(1, 0) +
                                     shifted.yImage().at(0, 1) + shifted.yImage().at(1, 1)) >>
                                        2);
}

TEST(SegmLCByteImage, PastesGreyWithNeutralChroma) {
  eim_SegmLCByteImage lc(
      ImageOf<eim_RGBByteImage>({{Rgb(255, 0, 0), Rgb(255, 0, 0), Rgb(255, 0, 0)}}));
  lc.copy(1, 0, ImageOf<eim_ByteImage>({{5}}), ets_IntRect(0, 0, 1, 1), eim_UV_SAMPLE_FAST);
  EXPECT_THAT(RowsOf(lc.yImage()), ElementsAre(ElementsAre(76, 5, 76)));
  EXPECT_THAT(RowsOf(lc.uvImage()),
              ElementsAre(ElementsAre(Uv(91, 255), Uv(128, 128), Uv(91, 255))));
  EXPECT_TOOLKIT_ERROR(
      lc.copy(9, 0, ImageOf<eim_ByteImage>({{5}}), ets_IntRect(0, 0, 1, 1), eim_UV_SAMPLE_FAST),
      "no section shared");
  // A section that misses the source is refused by the copy into a new size too.
  EXPECT_TOOLKIT_ERROR(lc.copy(ImageOf<eim_ByteImage>({{5}}), ets_IntRect(3, 3, 5, 5)),
                       "no section shared");
}

TEST(ChromaResampling, HalvesAndDoublesPlanes) {
  eim_ByteImage halved;
  eim_SegmLCByteImage::downsampleBy2(ImageOf<eim_ByteImage>({{10, 20, 30, 40}, {50, 60, 70, 80}}),
                                     halved, eim_UV_SAMPLE_FAST);
  EXPECT_THAT(RowsOf(halved), ElementsAre(ElementsAre(35, 55)));
  eim_SegmLCByteImage::downsampleBy2(ImageOf<eim_ByteImage>({{0, 4, 8, 12}}), halved,
                                     eim_UV_SAMPLE_SMOOTH);
  EXPECT_THAT(RowsOf(halved), ElementsAre(ElementsAre(4, 10)));
  eim_SegmLCByteImage::downsampleBy2(ImageOf<eim_ByteImage>({{0, 4, 8, 12, 99}}), halved,
                                     eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(halved.at(2, 0), 99);
  eim_SegmLCByteImage::downsampleBy2(ImageOf<eim_ByteImage>({{1, 3, 5}, {7, 9, 11}, {13, 15, 17}}),
                                     halved, eim_UV_SAMPLE_FAST);
  EXPECT_THAT(RowsOf(halved), ElementsAre(ElementsAre(5, 8), ElementsAre(14, 17)));

  eim_UVByteImage doubled;
  const auto row = ImageOf<eim_UVByteImage>({{Uv(10, 1), Uv(20, 3)}});
  eim_SegmLCByteImage::upsampleBy2(row, doubled, eim_UV_SAMPLE_SMOOTH);
  EXPECT_THAT(RowsOf(doubled)[0], ElementsAre(Uv(10, 1), Uv(10, 1), Uv(15, 2), Uv(20, 3)));
  eim_SegmLCByteImage::upsampleBy2(row, doubled, eim_UV_SAMPLE_FAST);
  EXPECT_THAT(RowsOf(doubled)[1], ElementsAre(Uv(10, 1), Uv(10, 1), Uv(20, 3), Uv(20, 3)));
  EXPECT_TOOLKIT_ERROR(
      eim_SegmLCByteImage::upsampleBy2(row, doubled, static_cast<eim_YuvSampleType>(3)),
      "undefined UV sample type");
  EXPECT_TOOLKIT_ERROR(eim_SegmLCByteImage::upsampleBy2(doubled, doubled, eim_UV_SAMPLE_FAST),
                       "dst and src image are identical");
}

TEST(ChromaResampling, ChangesTheRatioBothWays) {
  eim_SegmLCByteImage lc(
      ImageOf<eim_ByteImage>(std::vector<std::vector<uint8_t>>(48, std::vector<uint8_t>(64, 9))));
  lc.log2SizeRatio(1, eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(lc.uvImage().width(), 32);
  EXPECT_EQ(lc.uvImage().height(), 24);
  lc.log2SizeRatio(3, eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(lc.uvImage().width(), 8);
  lc.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
  EXPECT_EQ(lc.uvImage().width(), 64);
  EXPECT_EQ(lc.uvImage().at(63, 47), Uv(128, 128));
  EXPECT_TOOLKIT_ERROR(lc.log2SizeRatio(-1, eim_UV_SAMPLE_FAST), "must be >= 0");
  // A single step meets an unknown type here, a chain in its first halving.
  const auto unknown = static_cast<eim_YuvSampleType>(3);
  EXPECT_TOOLKIT_ERROR(
      lc.log2SizeRatio(1, unknown),
      "log2SizeRatio( int32, const eim_YuvSampleType& ): undefined UV sample type");
  EXPECT_TOOLKIT_ERROR(lc.log2SizeRatio(2, unknown),
                       "downsampleBy2( const eim_UVByteImage&, eim_UVByteImage&, const "
                       "eim_YuvSampleType& ): undefined UV sample type");
  EXPECT_EQ(lc.uvImage().width(), 64);
  EXPECT_EQ(lc.log2SizeRatio(), 0);

  // An image halves itself only smoothly: the fast plane routine refuses a plane onto itself.
  EXPECT_TOOLKIT_ERROR(lc.downsampleBy2(lc, eim_UV_SAMPLE_FAST),
                       "eim_SegmLCByteImage::downsampleBy2( const eim_ByteImage&, eim_ByteImage&, "
                       "const eim_YuvSampleType& ): dst and src image are identical");
  EXPECT_EQ(lc.width(), 64);
  lc.downsampleBy2(lc, eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(lc.width(), 32);
  EXPECT_EQ(lc.uvImage().width(), 32);
  // Inside (9 + 18 + 9) >> 2; at the even edge (9 + 4 + 18 + 4) >> 2, then (8 + 4 + 16 + 4) >> 2.
  EXPECT_EQ(lc.yImage().at(0, 0), 9);
  EXPECT_EQ(lc.yImage().at(31, 23), 8);
}

eim_SegmLCByteImage Planes(const std::vector<std::vector<uint8_t>>& luma,
                           const std::vector<std::vector<ebs_UVByte>>& chroma) {
  eim_SegmLCByteImage lc;
  lc.imagePtr(ebs_ObjectPtr::adopt(new eim_ByteImage(ImageOf<eim_ByteImage>(luma))),
              ebs_ObjectPtr::adopt(new eim_UVByteImage(ImageOf<eim_UVByteImage>(chroma))));
  return lc;
}

TEST(SegmLCByteImage, HalvesAndInterpolatesBothPlanesWhenRescaling) {
  // Pairs round half up: (10 + 21 + 1) >> 1 = 16, (1 + 4 + 1) >> 1 = 3; the odd column goes.
  const eim_SegmLCByteImage row = Planes({{10, 21, 30}}, {{Uv(1, 2), Uv(4, 7), Uv(9, 9)}});
  eim_SegmLCByteImage halved;
  eim_SegmLCByteImage::sampleWidthDownBy2(row, halved);
  EXPECT_THAT(RowsOf(halved.yImage()), ElementsAre(ElementsAre(16)));
  EXPECT_THAT(RowsOf(halved.uvImage()), ElementsAre(ElementsAre(Uv(3, 5))));
  const eim_SegmLCByteImage column = Planes({{10}, {21}}, {{Uv(1, 2)}, {Uv(4, 7)}});
  eim_SegmLCByteImage::sampleHeightDownBy2(column, halved);
  EXPECT_THAT(RowsOf(halved.yImage()), ElementsAre(ElementsAre(16)));

  // 4 -> 3 samples at 0, 4/3 and 8/3: 0, 10 x 2/3 + 20 x 1/3 = 13.3 and 26.7, truncated.
  eim_SegmLCByteImage scaled;
  const eim_SegmLCByteImage ramp =
      Planes({{0, 10, 20, 30}}, {{Uv(0, 93), Uv(31, 62), Uv(62, 31), Uv(93, 0)}});
  EXPECT_EQ(scaled.rescale(ramp, 3, 1), ets_IntRect(0, 0, 4, 1));
  EXPECT_THAT(RowsOf(scaled.yImage()), ElementsAre(ElementsAre(0, 13, 26)));
  EXPECT_THAT(RowsOf(scaled.uvImage()),
              ElementsAre(ElementsAre(Uv(0, 93), Uv(41, 51), Uv(82, 10))));
  // 5 -> 2 halves once and drops the fifth column.
  const eim_SegmLCByteImage five =
      Planes({{0, 10, 20, 30, 40}}, {{Uv(0, 0), Uv(0, 0), Uv(0, 0), Uv(0, 0), Uv(0, 0)}});
  EXPECT_EQ(scaled.rescale(five, 2, 1), ets_IntRect(0, 0, 4, 1));
  EXPECT_THAT(RowsOf(scaled.yImage()), ElementsAre(ElementsAre(5, 25)));

  eim_SegmLCByteImage coarse = ramp;
  coarse.log2SizeRatio(1, eim_UV_SAMPLE_FAST);
  EXPECT_TOOLKIT_ERROR(eim_SegmLCByteImage::sampleWidthDownBy2(coarse, halved),
                       "eim_SegmLCByteImage::sampleWidthDownBy2( const eim_SegmLCByteImage&, "
                       "eim_SegmLCByteImage& ): uvOffsets and logSizeRatio must be zero\n");
  EXPECT_TOOLKIT_ERROR(coarse.sampleHeightDown(1),
                       "eim_SegmLCByteImage::sampleHeightDown( int32 ): uvOffsets and "
                       "logSizeRatio must be zero");
  // Rescaling halves through the same steps, so an image with sub-sampled chroma is no target:
  // its chroma plane would be sized coarser than the full-resolution pixels written into it.
  EXPECT_TOOLKIT_ERROR(coarse.rescale(ramp, 3, 1),
                       "eim_SegmLCByteImage::sampleWidthDown( int32 ): uvOffsets and "
                       "logSizeRatio must be zero");
  EXPECT_EQ(coarse.log2SizeRatio(), 1);
}

TEST(SegmLCByteImage, RescalesStoresAndFeedsColourAndPyramids) {
  eim_RGBByteImage colour;
  colour.size(8, 8);
  for (int32_t i = 0; i < colour.size(); ++i) colour.data()[i] = Rgb(60 + 2 * i, 150 - i, 90 + i);
  eim_SegmLCByteImage lc(colour);
  eim_SegmLCByteImage small;
  EXPECT_EQ(small.rescale(lc, 4, 4), ets_IntRect(0, 0, 8, 8));
  EXPECT_EQ(small.uvImage().width(), 4);
  EXPECT_EQ(small.rescale(lc, 0, 3), ets_IntRect(0, 0, 8, 8));
  EXPECT_EQ(small.width(), 0);

  const eim_RGBByteImage back(lc);
  for (int32_t i = 0; i < colour.size(); ++i) {
    EXPECT_NEAR(back.data()[i].r, colour.data()[i].r, 2);
    EXPECT_NEAR(back.data()[i].g, colour.data()[i].g, 2);
    EXPECT_NEAR(back.data()[i].b, colour.data()[i].b, 2);
  }

  EXPECT_EQ(Parse<eim_SegmLCByteImage>(TextOf(lc)), static_cast<const eim_Image&>(lc));
  EXPECT_EQ(Parse<eim_SegmLCByteImage>(BinaryOf(lc)), static_cast<const eim_Image&>(lc));
  const test_support::WarningRecorder quiet;
  test_support::ForEachDamagedCopy(BinaryOf(small), [](const std::string& bytes) {
    try {
      Parse<eim_SegmLCByteImage>(bytes);
    } catch (const ert_Error&) {
    }
  });

  eim_PyramidalImage pyramid;
  pyramid.depth(2);
  pyramid = lc;
  EXPECT_EQ(pyramid.image(1).width(), 4);
  EXPECT_EQ(pyramid.image(1).imageType(), eim_SEGM_LC_BYTE_IMAGE);
  pyramid = colour;
  const auto& level = static_cast<const eim_RGBByteImage&>(pyramid.image(1));
  EXPECT_EQ(level.at(0, 0).r, (60 + 62 + 76 + 78 + 2) >> 2);
}

}  // namespace
}  // namespace pictor
