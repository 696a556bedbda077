#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <utility>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egr/bitmap.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::WarningRecorder;
using testing::ElementsAre;

using ByteRows = std::vector<std::vector<uint8_t>>;

TEST(Image, NamesItsTypes) {
  ebs_String name;
  name << static_cast<eim_ImageType>(0x209);
  EXPECT_STREQ(name.c_str(), "StereoSeqmLCByteImage");
  EXPECT_TOOLKIT_ERROR(name << static_cast<eim_ImageType>(12), "undefined image type");
  ebs_String compression;
  compression << eim_4x4_PATCH;
  EXPECT_STREQ(compression.c_str(), "eim_4x4_PATCH");
  eim_CompressionType parsed = eim_4x4_PATCH;
  ebs_String(ert_String("eim_UNCOMPRESSED")) >> parsed;
  EXPECT_EQ(parsed, eim_UNCOMPRESSED);
  EXPECT_TOOLKIT_ERROR(ebs_String(ert_String("zip")) >> parsed, "could not parse 'zip'");
}

TEST(Image, IsCreatedByClassId) {
  eim_initLib();
  const ebs_ObjectPtr created(ebs_ObjectPtr::adopt(eim_create(0x4005)));
  const auto* bytes = created.as<eim_ByteImage>();
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes->compressionType(), eim_4x4_PATCH);
  EXPECT_EQ(bytes->size(), 0);
  EXPECT_TOOLKIT_ERROR(eim_create(0x400C), "creation of class 'eim_Image' is disabled");
  EXPECT_TOOLKIT_ERROR(eim_create(0x401F), "creation of class 'eim_PreImage' is disabled");
  EXPECT_TOOLKIT_ERROR(eim_create(0x400E), "creation of class 'removed' is disabled");
  EXPECT_TOOLKIT_ERROR(eim_create(0x4021), "type number '16417' class is not registred");
}

TEST(Image, GivesRectanglesRelativeToOthers) {
  const ets_IntRect rect(10, 20, 110, 70);
  EXPECT_EQ(eim_subRect(rect, ets_FloatRect(0.25f, 0.5f, 0.75f, 0.5f)),
            ets_IntRect(35, 45, 85, 45));
  EXPECT_EQ(eim_subRect(rect, ets_FloatRect(0.1f, 0.2f, 0.9f, 0.8f)), ets_IntRect(20, 30, 100, 61));
  EXPECT_EQ(eim_subRect(rect, ets_FloatRect(0, 0, 1, 1)), rect);
}

TEST(TypedImages, ConvertByTheOtherImagesType) {
  const auto floats = ImageOf<eim_FloatImage>({{-3.7f, 300.0f, 12.9f}});
  eim_ByteImage bytes;
  bytes = floats;
  EXPECT_THAT(RowsOf(bytes), ElementsAre(ElementsAre(0, 44, 12)));

  const auto complex = ImageOf<eim_ComplexImage>({{ebs_Complex(3, 4), ebs_Complex(0, -2)}});
  bytes = complex;
  EXPECT_THAT(RowsOf(bytes), ElementsAre(ElementsAre(5, 2)));
  eim_AbsPhaseImage polar;
  polar = floats;
  EXPECT_FLOAT_EQ(polar.at(0, 0).abs, 3.7f);
  eim_ComplexImage fromBytes;
  fromBytes = bytes;
  EXPECT_EQ(fromBytes.at(0, 0), ebs_Complex(5, 0));
  eim_FloatImage magnitudes;
  magnitudes = complex;
  EXPECT_FLOAT_EQ(magnitudes.at(0, 0), 5);

  EXPECT_TOOLKIT_ERROR(
      bytes = polar,
      "eim_ByteImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type");
  EXPECT_THAT(RowsOf(bytes), ElementsAre(ElementsAre(5, 2)));
  EXPECT_TOOLKIT_ERROR(magnitudes.assignFrom(ebs_IntArr()),
                       "eim_Image::operator=( const ebs_Object& objectA ): cannot convert class "
                       "'ebs_IntArr&' into 'eim_Image&'");
  EXPECT_TOOLKIT_ERROR(bytes.assignFrom(ebs_IntArr()),
                       "cannot convert ebs_IntArr into eim_ByteImage");
}

TEST(TypedImages, DoPixelArithmeticModuloTheirType) {
  auto a = ImageOf<eim_ByteImage>({{200, 10, 7}});
  a += ImageOf<eim_ByteImage>({{100, 0, 0}});
  a -= ImageOf<eim_ByteImage>({{0, 20, 0}});
  a += ImageOf<eim_FloatImage>({{0, 0, -3.7f}});
  EXPECT_THAT(RowsOf(a), ElementsAre(ElementsAre(44, 246, 7)));
  a *= ImageOf<eim_FloatImage>({{0.5f, 1, 2}});
  EXPECT_THAT(RowsOf(a), ElementsAre(ElementsAre(22, 246, 14)));
  EXPECT_TOOLKIT_ERROR(a += ImageOf<eim_ByteImage>({{1}}),
                       "eim_ByteImage::operator+=( const eim_Image& imageA ): sizes do not fit");
  EXPECT_TOOLKIT_ERROR(a *= ImageOf<eim_ComplexImage>({{{}, {}, {}}}),
                       "attempt to multiply with an unknown type");

  auto z = ImageOf<eim_ComplexImage>({{ebs_Complex(1, 2)}});
  z *= ImageOf<eim_ComplexImage>({{ebs_Complex(3, 4)}});
  EXPECT_EQ(z.at(0, 0), ebs_Complex(-5, 10));
  z += ImageOf<eim_FloatImage>({{1}});
  EXPECT_EQ(z.at(0, 0), ebs_Complex(-4, 10));

  auto p = ImageOf<eim_AbsPhaseImage>({{ebs_AbsPhase(2, ebs_Phase(30000))}});
  p *= ImageOf<eim_AbsPhaseImage>({{ebs_AbsPhase(3, ebs_Phase(10000))}});
  EXPECT_EQ(p.at(0, 0), ebs_AbsPhase(6, ebs_Phase(40000 - 65536)));
  EXPECT_TOOLKIT_ERROR(p += p,
                       "operator+=( const eim_Image& ) not implemented for 'eim_AbsPhaseImage'");
}

TEST(TypedImages, CompareWithinTheirTolerances) {
  const auto phase = [](int32_t a, int32_t b) {
    return ImageOf<eim_AbsPhaseImage>({{ebs_AbsPhase(1, ebs_Phase(a))}}) ==
           static_cast<const eim_Image&>(
               ImageOf<eim_AbsPhaseImage>({{ebs_AbsPhase(1, ebs_Phase(b))}}));
  };
  EXPECT_TRUE(phase(100, 109));
  EXPECT_FALSE(phase(100, 110));
  EXPECT_TRUE(phase(65535, 3));
  const auto real = [](float a, float b) {
    return ImageOf<eim_ComplexImage>({{ebs_Complex(a, 0)}})
        .equals(ImageOf<eim_ComplexImage>({{ebs_Complex(b, 0)}}));
  };
  EXPECT_TRUE(real(1.0f, 1.00005f));
  EXPECT_FALSE(real(1.0f, 1.0002f));
  EXPECT_FALSE(eim_ByteImage().equals(eim_FloatImage()));
}

TEST(TypedImages, PasteSectionsRepeatingTheSourcesEdges) {
  const auto source = ImageOf<eim_ByteImage>({{1, 2}, {3, 4}});
  eim_ByteImage target;
  target.size(5, 5);
  target.fill(0);
  target.copy(0, 0, source, ets_IntRect(-2, -2, 3, 3));
  EXPECT_EQ(
      RowsOf(target),
      (ByteRows{
          {1, 1, 1, 2, 2}, {1, 1, 1, 2, 2}, {1, 1, 1, 2, 2}, {3, 3, 3, 4, 4}, {3, 3, 3, 4, 4}}));
  target.copy(7, 7, source);  // misses: nothing
  target.copy(3, 3, target, ets_IntRect(0, 0, 2, 2));
  EXPECT_EQ(RowsOf(target)[4], (std::vector<uint8_t>{3, 3, 3, 1, 1}));

  eim_ByteImage cut;
  cut.copy(source, ets_IntRect(1, 0, 3, 1));
  EXPECT_EQ(RowsOf(cut), (ByteRows{{2, 2}}));
  // Cut from a picture without pixels, a section is 0, whatever its buffer held before.
  cut.fill(9);
  cut.copy(eim_ByteImage(), ets_IntRect(0, 0, 2, 1));
  EXPECT_EQ(RowsOf(cut), (ByteRows{{0, 0}}));
  eim_FloatImage floatCut;
  floatCut.size(2, 2);
  floatCut.fill(9);
  floatCut.copy(eim_ByteImage(), ets_IntRect(-1, 0, 1, 1));
  ASSERT_EQ(floatCut.width(), 2);
  EXPECT_EQ(floatCut.at(0, 0), 0);
  EXPECT_EQ(floatCut.at(1, 0), 0);

  eim_FloatImage floats;
  floats.size(2, 2);
  EXPECT_TOOLKIT_ERROR(floats.copy(7, 7, source),
                       "no section shared by destination and source rectangle");
  EXPECT_TOOLKIT_ERROR(floats.copy(0, 0, floats), "destination and source is the same image");
  const WarningRecorder warnings;
  eim_AbsPhaseImage polar;
  polar.size(2, 2);
  polar.copy(-9, 0, source);
  EXPECT_THAT(warnings.warnings(), ElementsAre(testing::HasSubstr("no section shared")));
  EXPECT_TOOLKIT_ERROR(cut.copy(0, 0, polar), "cannot copy from 'eim_AbsPhaseImage'");
}

TEST(TypedImages, AnOperationThatAnImageLacksIsNamedInTheFormCalled) {
  const auto bytes = ImageOf<eim_ByteImage>({{1, 2}, {3, 4}});
  eim_ComplexImage complex;
  eim_SegmLCByteImage segmented;
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { complex.rotate(bytes, 0, 1, 1); },
       "rotate( const eim_Image&, float, int32, int32 ) not implemented for 'eim_ComplexImage'"},
      {[&] { complex.rotate(bytes, 0, ets_Int2DVec(1, 1)); },
       "rotate( const eim_Image&, float, const ets_Int2DVec& ) not implemented for "
       "'eim_ComplexImage'"},
      {[&] { segmented.copy(0, 0, bytes); },
       "copy( int32, int32, const eim_Image& ) not implemented for 'eim_SegmLCByteImage'"},
      {[&] { segmented.copy(ets_Int2DVec(0, 0), bytes); },
       "copy( const ets_Int2DVec&, const eim_Image& ) not implemented for 'eim_SegmLCByteImage'"},
      {[&] { segmented.copy(ets_Int2DVec(0, 0), bytes, bytes.rect()); },
       "copy( const ets_Int2DVec&, const eim_Image&, const ets_IntRect& ) not implemented for "
       "'eim_SegmLCByteImage'"},
  };
  for (const auto& entry : cases) EXPECT_TOOLKIT_ERROR(entry.first(), entry.second);

  // An image that has the coordinate forms answers the vector forms alike.
  eim_ByteImage turned, pasted;
  turned.rotate(bytes, 0, ets_Int2DVec(1, 1));
  EXPECT_EQ(RowsOf(turned), RowsOf(bytes));
  pasted.size(3, 3);
  pasted.fill(0);
  pasted.copy(ets_Int2DVec(1, 1), bytes);
  EXPECT_EQ(RowsOf(pasted), (ByteRows{{0, 0, 0}, {0, 1, 2}, {0, 3, 4}}));
}

TEST(TypedImages, MirrorAndReportTheirRange) {
  auto image = ImageOf<eim_ByteImage>({{1, 2, 3}, {4, 5, 6}});
  image.mirrorX();
  EXPECT_EQ(RowsOf(image), (ByteRows{{3, 2, 1}, {6, 5, 4}}));
  image.mirrorY();
  EXPECT_EQ(RowsOf(image), (ByteRows{{6, 5, 4}, {3, 2, 1}}));
  EXPECT_TOOLKIT_ERROR(eim_ComplexImage().mirrorX(),
                       "mirrorX() not implemented for 'eim_ComplexImage'");

  const WarningRecorder warnings;
  EXPECT_EQ(eim_FloatImage().min(), 0);
  EXPECT_THAT(warnings.warnings(), ElementsAre("min: image is empty"));
  EXPECT_EQ(ImageOf<eim_FloatImage>({{2, -1, 5}}).max(), 5);
}

// An image owns its buffer from its first reallocation on, even one to no pixels, until cleared.
TEST(TypedImages, OwnTheirBufferFromTheirFirstReallocation) {
  struct Case {
    const char* steps;
    std::function<void(eim_FloatImage&)> apply;
    bool owns;
  };
  const Case cases[] = {
      {"new", [](eim_FloatImage&) {}, false},
      {"sized to nothing", [](eim_FloatImage& image) { image.size(0, 0); }, false},
      {"sized", [](eim_FloatImage& image) { image.size(2, 2); }, true},
      {"sized and cleared",
       [](eim_FloatImage& image) {
         image.size(2, 2);
         image.clear();
       },
       false},
      {"sized, then exactly to nothing",
       [](eim_FloatImage& image) {
         image.size(2, 2);
         image.exactSize(true);
         image.size(0, 0);
       },
       true},
  };
  for (const Case& c : cases) {
    eim_FloatImage image;
    c.apply(image);
    EXPECT_EQ(image.ownData(), c.owns) << c.steps;
  }
}

TEST(ByteImage, ConvertsIntoABitmapThatWasCleared) {
  egr_Bitmap bitmap;
  bitmap.create(egr_BYTE_GRAY, 2, 1, 0);
  bitmap.clear();
  ImageOf<eim_ByteImage>({{7, 9}}).convertTo(bitmap);
  ASSERT_EQ(bitmap.size(), 2);
  EXPECT_THAT(std::vector<uint8_t>(bitmap.data(), bitmap.data() + 2), ElementsAre(7, 9));
}

TEST(TypedImages, ImportGreyPicturesOfComplexImages) {
  const auto complex = ImageOf<eim_ComplexImage>({{ebs_Complex(3, 4), ebs_Complex(-1, 1)}});
  eim_ByteImage bytes;
  bytes.import(complex, ebs_CMPL_REAL, -1, 4);
  EXPECT_THAT(RowsOf(bytes), ElementsAre(ElementsAre(204, 0)));
  bytes.import(complex, ebs_CMPL_ABS, 0, 255);
  EXPECT_THAT(RowsOf(bytes), ElementsAre(ElementsAre(5, 1)));
  EXPECT_TOOLKIT_ERROR(bytes.import(bytes, ebs_CMPL_ABS, 0, 1),
                       "only complex valued images allowed");
}

}  // namespace
}  // namespace pictor

namespace pictor {
namespace {

TEST(FloatImage, FadesTowardsItsMeanAndStandardizes) {
  eim_FloatImage patch;
  patch.size(32, 32);
  for (int32_t i = 0; i < patch.size(); ++i) patch.data()[i] = (i % 5 == 0) ? 10.0f : 0.0f;
  double sum = 0;
  for (int32_t i = 0; i < patch.size(); ++i) sum += patch.data()[i];
  const float mean = static_cast<float>(sum / patch.size());
  eim_FloatImage faded = patch;
  faded.fadeToMean();
  // Weight 0.5 at 12 pixels from the centre (16, 16); almost the mean at the corner.
  EXPECT_NEAR(faded.at(16 + 12, 16), 0.5f * patch.at(28, 16) + 0.5f * mean, 1e-4);
  EXPECT_NEAR(faded.at(0, 0), mean, 0.05);
  EXPECT_NEAR(faded.at(16, 16), patch.at(16, 16), 0.01);

  faded.standardize();
  double total = 0, squares = 0;
  for (int32_t i = 0; i < faded.size(); ++i) {
    total += faded.data()[i];
    squares += double{faded.data()[i]} * faded.data()[i];
  }
  EXPECT_NEAR(total / faded.size(), 0, 1e-5);
  EXPECT_NEAR(squares / faded.size(), 1, 1e-4);

  eim_FloatImage uniform;
  uniform.size(4, 4);
  uniform.fill(3);
  uniform.standardize();
  EXPECT_EQ(uniform.max(), 0);

  // The weight's argument (d - r0) 8 / cx is formed in double. On a 16 x 16 patch some
  // distances lose low bits when d - r0 is rounded to float, and those pixels tell the two apart.
  eim_FloatImage ramp;
  ramp.size(16, 16);
  for (int32_t i = 0; i < ramp.size(); ++i) ramp.data()[i] = float(i % 7);
  float rampSum = 0;
  for (int32_t i = 0; i < ramp.size(); ++i) rampSum += ramp.data()[i];
  const float rampMean = rampSum / float(ramp.size());
  eim_FloatImage fadedRamp = ramp;
  fadedRamp.fadeToMean();
  int32_t roundingMatters = 0;
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const auto d = float(std::sqrt(double((8 - x) * (8 - x) + (8 - y) * (8 - y))));
      const auto weight = float(1 / (std::exp((double{d} - 6) * 8.0 / 8) + 1));
      const auto floatWeight = float(1 / (std::exp(double{(d - 6.0f) * 1.0f}) + 1));
      if (weight != floatWeight) ++roundingMatters;
      const float value = ramp.at(x, y);
      EXPECT_EQ(fadedRamp.at(x, y),
                float(double{weight * value} + double{rampMean} * (1.0 - weight)))
          << x << ", " << y;
    }
  }
  EXPECT_GT(roundingMatters, 0);
}

}  // namespace
}  // namespace pictor
