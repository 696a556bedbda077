#include "pictor/face_toolkit/epi/section_converters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// A 100 x 100 chequered picture, whose image info has (20, 20, 60, 60) as box and as polygon. Its
// background grey lies far from both of its greys, so that suppression changes every pixel outside.
epi_CommonDCR Chequers() {
  epi_CommonDCR carrier;
  auto& image = carrier.set<eim_ByteImage>(epi_MAIN_BYTE_IMAGE);
  image.size(100, 100);
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 100; ++x) image.at(x, y) = (x + y) % 2 ? 240 : 20;
  }
  auto& info = carrier.set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO);
  info.boundingBox = ets_FloatRect(20, 20, 60, 60);
  for (const ets_Float2DVec corner : {ets_Float2DVec(20, 20), ets_Float2DVec(60, 20),
                                      ets_Float2DVec(60, 60), ets_Float2DVec(20, 60)}) {
    info.boundingPolygon.append(corner);
  }
  return carrier;
}

const eim_ByteImage& MainImage(epi_CommonDCR& carrier) {
  return ebs_checkedCast<eim_ByteImage>(carrier.image(epi_MAIN_BYTE_IMAGE));
}

// The bounding rectangle of the pixels that the two images have in common: the region kept. The
// outline of the kept polygon counts as inside.
ets_IntRect Unchanged(const eim_ByteImage& a, const eim_ByteImage& b) {
  ets_IntRect kept(a.width(), a.height(), 0, 0);
  for (int32_t y = 0; y < a.height(); ++y) {
    for (int32_t x = 0; x < a.width(); ++x) {
      if (a.at(x, y) != b.at(x, y)) continue;
      kept = ets_IntRect(std::min(kept.x1(), x), std::min(kept.y1(), y), std::max(kept.x2(), x + 1),
                         std::max(kept.y2(), y + 1));
    }
  }
  return kept;
}

TEST(BckSupCnvTest, KeepsTheSubBoxOfTheWholeImageWithoutAnyImageInfo) {
  epi_CommonDCR carrier = Chequers();
  carrier.remove(epi_MAIN_IMAGE_INFO);
  const eim_ByteImage before = MainImage(carrier);
  epi_BckSupCnv converter;
  converter.imageSectionTypeE = epi_WHOLE_IMAGE;
  converter.subBoundingBoxE = ets_FloatRect(0.25f, 0.25f, 0.75f, 0.75f);
  converter.inImageInfoIdE = epi_UNUSED;
  converter.outImageInfoIdE = epi_UNUSED;
  converter.in(carrier);
  EXPECT_EQ(Unchanged(MainImage(carrier), before), ets_IntRect(25, 25, 76, 76));
  EXPECT_FALSE(carrier.contains(epi_MAIN_IMAGE_INFO));
}

TEST(BckSupCnvTest, SuppressesOnceUnderWaiveAndAgainUnderEnforce) {
  for (const epi_ActionType action : {epi_WAIVE, epi_ENFORCE}) {
    SCOPED_TRACE(epi_name(action));
    epi_CommonDCR carrier = Chequers();
    const eim_ByteImage before = MainImage(carrier);
    epi_BckSupCnv converter;
    converter.actionTypeE = action;
    converter.in(carrier);
    const eim_ByteImage once = MainImage(carrier);
    EXPECT_EQ(Unchanged(once, before), ets_IntRect(20, 20, 61, 61));
    EXPECT_TRUE(carrier.imageInfo(epi_MAIN_IMAGE_INFO).backgroundSuppression);
    converter.in(carrier);
    EXPECT_EQ(MainImage(carrier) == once, action == epi_WAIVE);
  }
}

TEST(BckSupCnvTest, WritesANewOutputAndLeavesTheInput) {
  epi_CommonDCR carrier = Chequers();
  const eim_ByteImage before = MainImage(carrier);
  epi_BckSupCnv converter;
  converter.imageSectionTypeE = epi_BOUNDING_BOX;
  converter.subBoundingBoxE = ets_FloatRect(0, 0, 0.5f, 1);
  converter.outImageIdE = epi_USER1;
  converter.outImageInfoIdE = epi_USER2;
  converter.in(carrier);
  EXPECT_TRUE(MainImage(carrier) == before);
  EXPECT_FALSE(carrier.imageInfo(epi_MAIN_IMAGE_INFO).backgroundSuppression);
  EXPECT_TRUE(carrier.imageInfo(epi_USER2).backgroundSuppression);
  EXPECT_EQ(Unchanged(ebs_checkedCast<eim_ByteImage>(carrier.image(epi_USER1)), before),
            ets_IntRect(20, 20, 41, 61));
}

TEST(BckSupCnvTest, ReducesTheBoxInFloat) {
  // (10, 10, 60, 60) with (0, 0, 0.4, 0.4): 60 + (0.4f - 1) * 50 is 29.9999981 in float, and 30
  // when the product is taken in double, so the kept polygon ends at 29.
  epi_CommonDCR carrier = Chequers();
  carrier.imageInfo(epi_MAIN_IMAGE_INFO).boundingBox = ets_FloatRect(10, 10, 60, 60);
  const eim_ByteImage before = MainImage(carrier);
  epi_BckSupCnv converter;
  converter.imageSectionTypeE = epi_BOUNDING_BOX;
  converter.subBoundingBoxE = ets_FloatRect(0, 0, 0.4f, 0.4f);
  converter.in(carrier);
  EXPECT_EQ(Unchanged(MainImage(carrier), before), ets_IntRect(10, 10, 30, 30));
}

TEST(SectionConvertersTest, RefuseMissingPolygonsAndUnhandledSections) {
  epi_CommonDCR carrier = Chequers();
  carrier.imageInfo(epi_MAIN_IMAGE_INFO).boundingPolygon.size(0);
  epi_BckSupCnv suppression;
  EXPECT_NE(ErrorOf([&] {
              suppression.in(carrier);
            }).find("void epi_BckSupCnv::inProcess() const: no bounding polygon available"),
            std::string::npos);
  epi_HstEquCnv equalisation;
  equalisation.imageSectionTypeE = epi_BOUNDING_POLYGON;
  EXPECT_NE(ErrorOf([&] {
              equalisation.in(carrier);
            }).find("void epi_HstEquCnv::inProcess() const: no bounding polygon available"),
            std::string::npos);
  equalisation.imageSectionTypeE = epi_GRAPH_BOUNDING_BOX;
  EXPECT_NE(ErrorOf([&] {
              equalisation.in(carrier);
            }).find("unhandled image section type epi_GRAPH_BOUNDING_BOX"),
            std::string::npos);
}

TEST(HstEquCnvTest, SpreadsTheBoxOverTheFullRange) {
  epi_CommonDCR carrier = Chequers();
  auto& image = ebs_checkedCast<eim_ByteImage>(carrier.image(epi_MAIN_BYTE_IMAGE));
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 100; ++x) image.at(x, y) = static_cast<uint8_t>(100 + (x + y) / 10);
  }
  epi_HstEquCnv converter;
  converter.in(carrier);
  const eim_ByteImage& result = MainImage(carrier);
  EXPECT_LT(result.at(20, 20), 10);
  EXPECT_EQ(result.at(59, 59), 255);
  EXPECT_TRUE(carrier.imageInfo(epi_MAIN_IMAGE_INFO).histogramEqualization);
  // Marked: a second run that may waive leaves the image.
  const eim_ByteImage once = result;
  converter.actionTypeE = epi_WAIVE;
  image.at(20, 20) = 0;
  converter.in(carrier);
  EXPECT_EQ(MainImage(carrier).at(20, 20), 0);
}

TEST(HstEquCnvTest, MissingInputsFailBeforeAnyOutputExists) {
  // The two texts stand without the method's signature.
  const struct {
    epi_DCRID missing;
    const char* text;
  } cases[] = {
      {epi_MAIN_BYTE_IMAGE, "input image 'epi_MAIN_BYTE_IMAGE' not found in data carrier"},
      {epi_MAIN_IMAGE_INFO, "input image info 'epi_MAIN_IMAGE_INFO' not found in data carrier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    epi_CommonDCR carrier = Chequers();
    carrier.remove(c.missing);
    epi_HstEquCnv converter;
    converter.outImageIdE = epi_USER1;
    converter.outImageInfoIdE = epi_USER2;
    const std::string error = ErrorOf([&] { converter.in(carrier); });
    EXPECT_NE(error.find(std::string("-> ert_Error ") + c.text), std::string::npos) << error;
    EXPECT_FALSE(carrier.contains(epi_USER1));
    EXPECT_FALSE(carrier.contains(epi_USER2));
  }
}

TEST(SectionConvertersTest, StreamsRoundTrip) {
  epi_BckSupCnv suppression;
  suppression.actionTypeE = epi_WAIVE;
  suppression.suppressorE.toneDecFactorE = 0.5;
  suppression.subBoundingBoxE = ets_FloatRect(0.1f, 0.2f, 0.9f, 0.8f);
  suppression.outImageIdE = epi_USER3;
  const std::string text = TextOf(suppression);
  EXPECT_NE(text.find("epi_BckSupCnv version = 2.00 \n"), std::string::npos);
  EXPECT_NE(text.find("#### END OF epi_BckSupCnv ####\n"), std::string::npos);
  for (const std::string& bytes : {text, BinaryOf(suppression)}) {
    const auto back = Parse<epi_BckSupCnv>(bytes);
    EXPECT_EQ(back.actionTypeE, epi_WAIVE);
    EXPECT_EQ(back.suppressorE.toneDecFactorE, 0.5);
    EXPECT_EQ(back.subBoundingBoxE, suppression.subBoundingBoxE);
    EXPECT_EQ(back.outImageIdE, epi_USER3);
    EXPECT_FALSE(back.processApprovedOnlyE);
  }
  epi_HstEquCnv equalisation;
  equalisation.imageSectionTypeE = epi_WHOLE_IMAGE;
  for (const std::string& bytes : {TextOf(equalisation), BinaryOf(equalisation)}) {
    EXPECT_EQ(Parse<epi_HstEquCnv>(bytes).imageSectionTypeE, epi_WHOLE_IMAGE);
  }
}

}  // namespace
}  // namespace pictor
