#include "pictor/face_toolkit/vpi/jpv_pre_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vpi/stored_planes.h"
#include "tests/pictor/face_toolkit/vpi/pictures.h"
#include "tests/support/face_toolkit/pre_cues/copy_pre_cue.h"
#include "tests/support/face_toolkit/streams.h"
#include "tests/support/temp_folder/temp_folder.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Parse;
using test_support::TextOf;
using vpi_test::RmsDifference;
using vpi_test::Waves;

// A luma/chroma picture whose chroma planes are waves of their own.
eim_SegmLCByteImage ColourPicture(int32_t width, int32_t height) {
  eim_SegmLCByteImage picture(Waves(width, height, 1));
  const eim_ByteImage u = Waves(width, height, 2);
  const eim_ByteImage v = Waves(width, height, 3);
  for (int32_t i = 0; i < u.size(); ++i) picture.uvImage().data()[i] = {u.data()[i], v.data()[i]};
  return picture;
}

eim_ByteImage UPlane(const eim_UVByteImage& chroma) {
  eim_ByteImage u(chroma.width(), chroma.height());
  for (int32_t i = 0; i < u.size(); ++i) u.data()[i] = chroma.data()[i].u;
  return u;
}

vpi_JpvPreImage Create(const vpi_JpvPreImageCreator& creator, const eim_Image& image) {
  vpi_JpvPreImage preImage;
  creator.createPreImage(image, preImage);
  return preImage;
}

TEST(JpvPreImage, KeepsAGreyPictureWithoutChroma) {
  const eim_ByteImage picture = Waves(61, 47, 4);
  const vpi_JpvPreImage preImage = Create(vpi_JpvPreImageCreator(), picture);
  EXPECT_TRUE(preImage.uvDataE.empty());
  EXPECT_FALSE(preImage.hasUVByteImage());
  EXPECT_EQ(preImage.width(), 61);
  EXPECT_EQ(preImage.height(), 47);
  eim_ByteImage restored;
  preImage.getByteImage(restored);
  EXPECT_LE(RmsDifference(picture, restored), 20.0);
  // It has no chroma to give: the entropy decoder finds no stream.
  eim_UVByteImage chroma;
  EXPECT_TOOLKIT_ERROR(preImage.getUVByteImage(chroma), "invalid header");

  // A luma/chroma picture becomes grey when colour is not allowed.
  vpi_JpvPreImageCreator grey;
  grey.allowColorE = false;
  EXPECT_TRUE(Create(grey, ColourPicture(16, 16)).uvDataE.empty());
}

TEST(JpvPreImage, KeepsChromaAtAReducedScale) {
  const eim_SegmLCByteImage picture = ColourPicture(61, 47);
  vpi_JpvPreImageCreator creator;
  creator.uvScaleE = 0.5f;
  const vpi_JpvPreImage preImage = Create(creator, picture);
  ASSERT_TRUE(preImage.hasUVByteImage());
  EXPECT_EQ(preImage.uvScaleE, 0.5f);

  eim_UVByteImage stored;
  vpi_Jpv(preImage.uvParamE).decodeUV(preImage.uvDataE, stored);
  EXPECT_EQ(stored.width(), 31);   // 30.5 rounded
  EXPECT_EQ(stored.height(), 24);  // 23.5 rounded

  eim_UVByteImage restored;
  preImage.getUVByteImage(restored);
  ASSERT_EQ(restored.width(), 61);
  ASSERT_EQ(restored.height(), 47);
  EXPECT_LE(RmsDifference(UPlane(picture.uvImage()), UPlane(restored)), 20.0);

  // The chroma is brought to the grey plane's size only: a record that claims another size, which
  // could ask for gigabytes, is refused.
  vpi_JpvPreImage claimsMore = preImage;
  claimsMore.widthE = 40000;
  claimsMore.heightE = 30000;
  EXPECT_TOOLKIT_ERROR(claimsMore.getUVByteImage(restored),
                       "void vpi_JpvPreImage::getUVByteImage( eim_UVByteImage& imageA ) "
                       "const:\nsize 40000 x 30000 differs from the grey plane's 61 x 47");

  // Scales above 1 are stored as 1, and the chroma keeps its size.
  creator.uvScaleE = 2;
  const vpi_JpvPreImage full = Create(creator, picture);
  EXPECT_EQ(full.uvScaleE, 1.0f);
  vpi_Jpv(full.uvParamE).decodeUV(full.uvDataE, stored);
  EXPECT_EQ(stored.width(), 61);
  EXPECT_EQ(stored.height(), 47);
}

TEST(JpvPreImage, AdaptsTheGreyStepsToTheContrast) {
  vpi_JpvPreImageCreator creator;
  EXPECT_EQ(TextOf(Create(creator, Waves(32, 32, 1)).yParamE), TextOf(creator.yParamE));
  // Only a positive reference adapts; a NaN one is no more positive than 0.
  for (const float off : {0.0f, std::nanf("")}) {
    vpi_JpvPreImageCreator unadapted;
    unadapted.yRefContrastE = off;
    EXPECT_EQ(TextOf(Create(unadapted, Waves(32, 32, 1)).yParamE), TextOf(creator.yParamE));
  }

  // A radius of 1000 percent takes in every pixel: a checkerboard of 100 and 140 deviates by 20,
  // twice the reference.
  creator.yRefContrastE = 10;
  creator.yParamE.radiusE = 1000;
  eim_ByteImage checkers(20, 14);
  for (int32_t y = 0; y < 14; ++y) {
    for (int32_t x = 0; x < 20; ++x) checkers.at(x, y) = (x + y) % 2 ? 100 : 140;
  }
  const vpi_JpvParam adapted = Create(creator, checkers).yParamE;
  EXPECT_EQ(adapted.factorE, 14.0f);
  EXPECT_EQ(adapted.baseE, 80.0f);
  EXPECT_EQ(adapted.floorE, 10.0f);
  EXPECT_EQ(adapted.radiusE, 1000);

  // Only pixels inside the ellipse count. On 20 x 10 with radius 100, R2 = 400 and the stretched
  // vertical offset is 4y - 20: (1, 5) and (10, 1) lie inside, (0, 5) and (10, 0) on the edge and
  // so outside (unstretched, (10, 0) would be inside).
  const auto contrastWithBright = [](std::initializer_list<std::pair<int32_t, int32_t>> pixels) {
    eim_ByteImage picture(20, 10);
    picture.fill(90);
    for (const auto& [x, y] : pixels) picture.at(x, y) = 200;
    return vpi_contrastFactor(picture, 100, 10);
  };
  EXPECT_EQ(contrastWithBright({{0, 5}, {10, 0}, {19, 9}}), 0.0f);
  EXPECT_GT(contrastWithBright({{1, 5}}), 0.0f);
  EXPECT_GT(contrastWithBright({{10, 1}}), 0.0f);

  // A uniform picture has no contrast, and neither have pictures without pixels.
  creator.yParamE.radiusE = 100;
  eim_ByteImage flat(24, 24);
  flat.fill(90);
  for (const eim_ByteImage& picture : {flat, eim_ByteImage(0, 0), eim_ByteImage(5, 0)}) {
    const vpi_JpvPreImage preImage = Create(creator, picture);
    EXPECT_EQ(preImage.yParamE.factorE, 0.0f);
    EXPECT_EQ(preImage.yParamE.baseE, 0.0f);
    eim_ByteImage restored;
    preImage.getByteImage(restored);
    EXPECT_LE(RmsDifference(picture, restored), 1.0);
  }
}

TEST(JpvPreImage, MeasuresItsBinaryForm) {
  const vpi_JpvPreImage preImage = Create(vpi_JpvPreImageCreator(), ColourPicture(40, 30));
  const std::string binary = BinaryOf(preImage);
  EXPECT_EQ(preImage.binarySize(), static_cast<int32_t>(binary.size()));

  // The record: its length, the fields, and the sum of their bytes.
  const std::string header = test_support::Header(vpi_JpvPreImage::staticClassId().id());
  ASSERT_EQ(binary.compare(0, header.size(), header), 0);
  const auto word = [&](size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, binary.data() + at, 4);
    return value;
  };
  const auto isRecordAt = [&](size_t at) {
    if (word(at) != binary.size() - at - 8) return false;
    uint32_t sum = 0;
    for (size_t i = at + 4; i < binary.size() - 4; ++i) sum += static_cast<uint8_t>(binary[i]);
    return sum == word(binary.size() - 4);
  };
  size_t recordAt = header.size();
  while (recordAt + 8 <= binary.size() && !isRecordAt(recordAt)) ++recordAt;
  EXPECT_LE(recordAt, header.size() + 4);

  // A pre-image read back keeps the stored size, and its pictures.
  vpi_JpvPreImage stored = preImage;
  stored.binarySizeE = 12345;
  const auto read = Parse<vpi_JpvPreImage>(BinaryOf(stored));
  EXPECT_EQ(read.binarySize(), 12345);
  EXPECT_EQ(TextOf(Parse<vpi_JpvPreImage>(TextOf(stored))), TextOf(stored));
  EXPECT_EQ(read.yDataE.size(), preImage.yDataE.size());
  EXPECT_EQ(read.uvDataE.size(), preImage.uvDataE.size());
}

TEST(JpvPreImage, RefusesADamagedRecord) {
  const vpi_JpvPreImage preImage = Create(vpi_JpvPreImageCreator(), Waves(20, 20, 2));
  std::string binary = BinaryOf(preImage);
  binary[binary.size() / 2] ^= 0x04;
  vpi_JpvPreImage read;
  read.widthE = 7;
  esm_InMemStream in(binary, esm_IO_BINARY);
  EXPECT_TOOLKIT_ERROR(
      in >> read,
      "esm_InStream& vpi_JpvPreImage::read( esm_InStream& inA ):\nchecksum test failed");
  EXPECT_EQ(read.widthE, 7);
}

TEST(JpvPreImage, CreatorRefusesWhatItCannotKeep) {
  const std::string signature =
      "void vpi_JpvPreImageCreator::createPreImage( const eim_Image& imageA, eim_PreImage& "
      "preImageA ) const:\n";
  const vpi_JpvPreImageCreator creator;
  vpi_JpvPreImage preImage;
  CopyPreCue other;
  EXPECT_TOOLKIT_ERROR(creator.createPreImage(Waves(8, 8, 1), other),
                       signature + "incorrect preImageA (CopyPreCue)");
  EXPECT_TOOLKIT_ERROR(creator.createPreImage(eim_FloatImage(), preImage),
                       signature + "unsupported imageA (eim_FloatImage)");

  // Chroma at half resolution does not match the luma's size.
  eim_SegmLCByteImage halved = ColourPicture(16, 16);
  halved.log2SizeRatio(1, eim_UV_SAMPLE_FAST);
  EXPECT_TOOLKIT_ERROR(creator.createPreImage(halved, preImage),
                       signature + "Luminance and crominance images differ in size.");

  vpi_JpvPreImageCreator noScale;
  noScale.uvScaleE = 0;
  EXPECT_TOOLKIT_ERROR(noScale.createPreImage(ColourPicture(8, 8), preImage),
                       signature + "uv scale 0 is not positive");
}

TEST(JpvPreImage, CreatesFromAStoredPicture) {
  const eim_SegmLCByteImage picture = ColourPicture(30, 20);
  const test_support::TempFolder folder;
  const std::string file = folder.Write("face.raz", BinaryOf(picture));
  vpi_JpvPreImage fromFile;
  vpi_JpvPreImageCreator().createPreImage(file.c_str(), fromFile);
  EXPECT_EQ(TextOf(fromFile), TextOf(Create(vpi_JpvPreImageCreator(), picture)));
}

TEST(JpvPreImage, SelfTestPassesWithTheDefaultCreator) {
  vpi_PreImageTest test;
  EXPECT_TOOLKIT_ERROR(
      test.run(), "void vpi_PreImageTest::run() const:\nmissing or incorrect pre image creator");
  test.preImageCreatorE = ebs_ObjectRef(vpi_JpvPreImageCreator());
  test.run();

  // Chroma kept at a third of its scale deviates no more than the bound either.
  vpi_JpvPreImageCreator coarse;
  coarse.uvScaleE = 0.3f;
  test.preImageCreatorE = ebs_ObjectRef(coarse);
  test.run();
}

TEST(JpvPreImage, StreamsItsCreatorAndLibrary) {
  vpi_JpvPreImageCreator creator;
  creator.allowColorE = false;
  creator.uvScaleE = 0.5f;
  creator.yRefContrastE = 30;
  const std::string text = TextOf(creator);
  EXPECT_EQ(text.substr(0, text.find("vpi_JpvParam")),
            "vpi_JpvPreImageCreator 1.00\nallow color =  false\nuv scale = 0.5\ny param =  ");
  EXPECT_NE(text.find("\ny ref contrast = 30\n"), std::string::npos);
  EXPECT_EQ(TextOf(Parse<vpi_JpvPreImageCreator>(BinaryOf(creator))), text);

  for (const uint32_t id : {0x42D003u, 0x42D004u, 0x42D005u, 0x42D006u, 0x42D007u}) {
    const std::unique_ptr<ebs_Object> object(vpi_create(id));
    EXPECT_EQ(object->classId().id(), id);
  }
  EXPECT_TOOLKIT_ERROR(vpi_create(0x42D001),
                       "creation of class 'vpi_SclPreImage' is disabled or not implemented");
  EXPECT_TOOLKIT_ERROR(vpi_create(0x42D002),
                       "creation of class 'vpi_SclPreImageCreator' is disabled or not implemented");
  EXPECT_TOOLKIT_ERROR(vpi_create(0x42D008),
                       "cannot create class of type number '4378632' class is not registred");
}

}  // namespace
}  // namespace pictor
