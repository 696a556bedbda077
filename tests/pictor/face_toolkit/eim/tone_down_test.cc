#include <gmock/gmock.h>

#include <functional>

#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/tone_down.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::ErrorOf;
using test_support::Parse;
using test_support::TextOf;
using test_support::WarningRecorder;
using testing::ElementsAre;

eim_ByteImage Filled(int32_t width, int32_t height, uint8_t value) {
  eim_ByteImage image;
  image.size(width, height);
  image.fill(value);
  return image;
}

ets_IntPolygon Square(bool clockwise) {
  ets_IntPolygon square;
  const ets_Int2DVec corners[] = {{5, 5}, {14, 5}, {14, 14}, {5, 14}};
  for (int i = 0; i < 4; ++i) square.append(corners[clockwise ? i : 3 - i]);
  return square;
}

TEST(ToneDownBckSpp, FadesABorderBandTowardsTheRingAverage) {
  eim_ByteImage image = Filled(20, 20, 100);
  for (int32_t y = 0; y < 3; ++y) image.at(10, y) = 200;
  eim_ToneDownBckSpp suppressor;
  eim_ByteImage faded;
  suppressor.suppress(image, 3, faded);
  EXPECT_EQ(suppressor.backgroundGray(), 100);
  EXPECT_THAT(
      std::vector<int>({faded.at(10, 0), faded.at(10, 1), faded.at(10, 2), faded.at(10, 3)}),
      ElementsAre(151, 164, 180, 100));

  const eim_ByteImage line = Filled(5, 1, 9);
  suppressor.suppress(line, 3, faded);
  EXPECT_EQ(faded, static_cast<const eim_Image&>(line));

  // The ring at distance 3 of a 10 x 10 image: two rows of three, and two single pixels.
  eim_ByteImage ringed = Filled(10, 10, 0);
  for (const auto& [x, y] :
       {std::pair{3, 3}, {4, 3}, {5, 3}, {3, 6}, {4, 6}, {5, 6}, {3, 4}, {6, 4}}) {
    ringed.at(x, y) = 80;
  }
  suppressor.suppress(ringed, 3, faded);
  EXPECT_EQ(suppressor.backgroundGray(), 80);

  // A ring without pixels falls back to the image's border.
  eim_FloatImage small;
  small = Filled(4, 4, 50);
  suppressor.suppress(small, 2);
  EXPECT_FLOAT_EQ(suppressor.backgroundGray(), 50);
  EXPECT_FLOAT_EQ(small.at(0, 0), 50);
}

TEST(ToneDownBckSpp, FadesOutsideARectangle) {
  eim_ByteImage image = Filled(10, 10, 0);
  for (int32_t i = 2; i <= 8; ++i) {
    image.at(i, 2) = image.at(i, 8) = image.at(2, i) = image.at(8, i) = 100;
  }
  eim_ToneDownBckSpp suppressor;
  eim_ByteImage faded;
  suppressor.suppress(image, ets_IntRect(0, 0, 10, 10), 2, faded);
  EXPECT_EQ(suppressor.backgroundGray(), 100);
  EXPECT_EQ(faded.at(0, 5), 48);  // 1 - 0.8^3 of the background
  EXPECT_EQ(faded.at(9, 5), 35);  // 1 - 0.8^2, just below 36
  EXPECT_EQ(faded.at(5, 5), 0);

  // Bands that start far outside the image reach it with a weight of 0.
  for (const ets_IntRect& far :
       {ets_IntRect(0, 2000000000, 10, 2100000000), ets_IntRect(2000000000, 0, 2100000000, 10)}) {
    suppressor.suppress(image, far, 2, faded);
    EXPECT_EQ(faded, static_cast<const eim_Image&>(Filled(10, 10, suppressor.backgroundGray())));
  }

  // A negative width widens the inner rectangle by as much: (5, 5, 15, 15) with -2 keeps 3 ... 17,
  // averages the ring on its outline and fades from there, row 0 with 0.8^4.
  eim_ByteImage outside = Filled(20, 20, 0);
  for (int32_t i = 3; i <= 17; ++i) {
    outside.at(i, 3) = outside.at(i, 17) = outside.at(3, i) = outside.at(17, i) = 100;
  }
  suppressor.suppress(outside, ets_IntRect(5, 5, 15, 15), -2, faded);
  EXPECT_EQ(suppressor.backgroundGray(), 100);
  EXPECT_EQ(faded.at(10, 0), 59);  // 1 - 0.8^4 of the background
  EXPECT_EQ(faded.at(10, 10), 0);
}

TEST(ToneDownBckSpp, FadesOutsideAPolygonOfEitherOrientation) {
  eim_ByteImage image;
  image.size(20, 20);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 20; ++x) image.at(x, y) = static_cast<uint8_t>(40 + 5 * x + 3 * y);
  }
  eim_ToneDownBckSpp suppressor;
  eim_ByteImage clockwise, counter;
  suppressor.suppress(image, Square(true), clockwise);
  suppressor.suppress(image, Square(false), counter);
  EXPECT_EQ(clockwise, static_cast<const eim_Image&>(counter));
  EXPECT_EQ(clockwise.at(9, 9), image.at(9, 9));
  EXPECT_NE(clockwise.at(0, 0), image.at(0, 0));
  EXPECT_NE(clockwise.at(19, 10), image.at(19, 10));

  suppressor.pixelAvgTypeE = eim_PixelAvgNodes;
  ets_IntPolygon outside;
  for (const ets_Int2DVec& corner :
       {ets_Int2DVec(-5, -5), ets_Int2DVec(30, -5), ets_Int2DVec(30, 30)}) {
    outside.append(corner);
  }
  eim_ByteImage dark;
  suppressor.suppress(image, outside, dark);
  EXPECT_EQ(suppressor.backgroundGray(), 0);

  eim_ByteImage inPlace = image;
  suppressor.pixelAvgTypeE = eim_PixelAvgBackground;
  suppressor.suppress(inPlace, Square(true));
  EXPECT_EQ(inPlace, static_cast<const eim_Image&>(clockwise));
}

// Every form's refusal of an image type, whole.
TEST(ToneDownBckSpp, RefusesOtherImageTypesWithEachFormsText) {
  eim_ToneDownBckSpp suppressor;
  eim_RGBByteImage colour;
  colour.size(20, 20);
  eim_RGBByteImage colourOut;
  eim_FloatImage floats;
  floats.size(20, 20);
  const ets_IntRect rect(2, 2, 18, 18);
  const struct {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { suppressor.suppress(colour, 4, colourOut); },
       "void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image& imageA, int32 "
       "borderDistanceA ) const: unsupported image type \"RGBByteImage\""},
      {[&] { suppressor.suppress(colour, rect, 4, colourOut); },
       "void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image& imageA, const "
       "ets_IntRect& rectA, int32 distanceA ) const: unsupported image type \"RGBByteImage\""},
      {[&] { suppressor.suppress(colour, Square(true), colourOut); },
       "eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image&, const "
       "ets_IntPolygon& ): image type \"RGBByteImage\" not supported"},
      {[&] { suppressor.suppress(colour, Square(true), colour); },
       "eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, int32 widthA ): image type "
       "\"RGBByteImage\" not supported"},
      {[&] { suppressor.suppress(floats, Square(true)); },
       "eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, int32 widthA ): image type "
       "\"FloatImage\" not supported"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), std::string("ert_Error ") + c.text);
}

TEST(ToneDownBckSpp, FadesEachEdgeByTheDistanceFromIt) {
  // Black corners make the node average 0, so a pixel at distance d outside an edge keeps
  // 199 x 0.8^d, truncated: 159.2, 127.36, 101.888, 81.5104, 65.20832.
  eim_ByteImage image = Filled(20, 20, 199);
  for (const ets_Int2DVec& corner : Square(true)) image.at(corner.x, corner.y) = 0;
  eim_ToneDownBckSpp suppressor;
  suppressor.pixelAvgTypeE = eim_PixelAvgNodes;
  eim_ByteImage faded;
  suppressor.suppress(image, Square(true), faded);
  EXPECT_EQ(suppressor.backgroundGray(), 0);
  const std::vector<int> expected = {65, 81, 101, 127, 159, 199};
  for (int32_t d = 0; d <= 5; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(faded.at(5 - d, 9), expected[5 - d]);    // left of the left edge
    EXPECT_EQ(faded.at(14 + d, 10), expected[5 - d]);  // right of the right edge
    EXPECT_EQ(faded.at(8, 5 - d), expected[5 - d]);    // above the top edge
    EXPECT_EQ(faded.at(11, 14 + d), expected[5 - d]);  // below the bottom edge
  }
  EXPECT_EQ(faded.at(9, 9), 199);

  suppressor.computeAvgBackgroundGrayValue(image, Square(false));
  EXPECT_EQ(suppressor.backgroundGray(), 199);  // the points 10.3 pixels outside each corner
}

// Edge directions are normalised by the vector's own rule, times the reciprocal of the length:
// dividing by it leaves a pixel on the outline a distance a rounding away from 0, so that it
// fades a little and loses a grey level.
TEST(ToneDownBckSpp, KeepsAPixelOnTheOutlineWhole) {
  eim_ByteImage image = Filled(16, 16, 100);
  image.at(3, 4) = 207;
  ets_IntPolygon polygon;
  for (const ets_Int2DVec corner : {ets_Int2DVec(9, 9), ets_Int2DVec(12, 2), ets_Int2DVec(7, 3),
                                    ets_Int2DVec(9, 4), ets_Int2DVec(3, 4)}) {
    polygon.append(corner);
  }
  eim_ToneDownBckSpp suppressor;
  suppressor.toneDecFactor(0.8 + 0.01 * 6);
  eim_ByteImage faded;
  suppressor.suppress(image, polygon, faded);
  EXPECT_EQ(faded.at(3, 4), 207);
}

// A factor of 1 fades nothing, and the fade distance is infinite: the background average of the
// polygon form still reads its points inside the image, and every form leaves the pixels as they
// were. A factor that is negative or no number gives no useful picture, but reads nothing outside.
TEST(ToneDownBckSpp, TakesAFactorOfOneOrNoNumberWithoutReadingOutside) {
  eim_ByteImage image = Filled(16, 16, 0);
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) image.at(x, y) = static_cast<uint8_t>(10 * x + y);
  }
  ets_IntPolygon square;
  for (const ets_Int2DVec corner :
       {ets_Int2DVec(4, 4), ets_Int2DVec(10, 4), ets_Int2DVec(10, 10), ets_Int2DVec(4, 10)}) {
    square.append(corner);
  }
  for (const double factor : {1.0, -0.5, std::nan("")}) {
    SCOPED_TRACE(factor);
    eim_ToneDownBckSpp suppressor;
    suppressor.toneDecFactor(factor);
    eim_ByteImage byPolygon, byBand, byRect;
    suppressor.suppress(image, square, byPolygon);
    const double polygonGray = suppressor.backgroundGray();
    suppressor.suppress(image, 3, byBand);
    suppressor.suppress(image, ets_IntRect(2, 2, 14, 14), 3, byRect);
    ASSERT_EQ(byPolygon.width(), 16);
    if (factor == 1) {
      EXPECT_TRUE(byPolygon == image);
      EXPECT_TRUE(byBand == image);
      EXPECT_TRUE(byRect == image);
      // The square runs clockwise on the screen and is used reversed; each corner's point lies
      // infinitely far along the inward normal of the edge that ends there, and stays on the
      // corner's row or column: (4, 15), (15, 4), (10, 0) and (0, 10).
      EXPECT_DOUBLE_EQ(polygonGray, (55 + 154 + 100 + 10) / 4.0);
    }
  }
}

TEST(ToneDownBckSpp, StoresItsFactorAndAverageType) {
  eim_ToneDownBckSpp suppressor;
  suppressor.toneDecFactor(0.7);
  suppressor.pixelAvgTypeE = eim_PixelAvgNodes;
  EXPECT_THAT(TextOf(suppressor),
              testing::HasSubstr(
                  "tone decrease factor per pixel = 0.7\npixel average type = PixelAvgNodes\n"));
  for (const std::string& bytes : {TextOf(suppressor), BinaryOf(suppressor)}) {
    const auto back = Parse<eim_ToneDownBckSpp>(bytes);
    EXPECT_NEAR(back.toneDecFactorE, 0.7, 1e-6);
    EXPECT_EQ(back.pixelAvgTypeE, eim_PixelAvgNodes);
  }
  // The type alone: its name in text, its number in binary.
  for (const esm_IOType form : {esm_IO_ASCII, esm_IO_BINARY}) {
    esm_OutMemStream out(form);
    out << eim_PixelAvgNodes;
    out.label(" ") << eim_PixelAvgBackground;
    esm_InMemStream in(out.bytes(), form);
    eim_PixelAvgType first = eim_PixelAvgBackground, second = eim_PixelAvgNodes;
    in >> first >> second;
    EXPECT_EQ(first, eim_PixelAvgNodes);
    EXPECT_EQ(second, eim_PixelAvgBackground);
  }
  {
    esm_OutMemStream out(esm_IO_ASCII);
    out << eim_PixelAvgNodes;
    EXPECT_EQ(out.bytes(), "PixelAvgNodes");
  }

  // Binary data holds the type as a number, taken as it is; the suppression refuses an unknown one.
  std::string unknown = BinaryOf(suppressor);
  unknown[unknown.size() - 4] = 5;
  auto stored = Parse<eim_ToneDownBckSpp>(unknown);
  EXPECT_EQ(stored.pixelAvgTypeE, 5);
  eim_ByteImage image = Filled(20, 20, 9), faded;
  EXPECT_TOOLKIT_ERROR(stored.suppress(image, Square(false), faded),
                       "undefined pixel average type");

  const WarningRecorder warnings;
  eim_ToneDownBckSpp unchanged;
  const std::string other = TextOf(eim_HistEqualization());
  esm_InMemStream in(other, esm_IO_ASCII);
  unchanged.read(in);
  EXPECT_THAT(warnings.warnings(), ElementsAre(testing::HasSubstr("old format detected")));
  EXPECT_TOOLKIT_ERROR(unchanged.assignFrom(eim_ByteImage()),
                       "eim_ToneDownBckSpp::operator=( const ebs_Object& objectA ) : cannot "
                       "convert class 'eim_ByteImage&' into 'eim_ToneDownBckSpp&'");
  EXPECT_TOOLKIT_ERROR(unchanged.toneDecFactor(),
                       "double eim_BackgrSuppr::toneDecFactor(): not implemented");
}

}  // namespace
}  // namespace pictor
