// The network images: block copies and strided bundle sampling, the float to 8-bit conversions,
// the 8-bit window maximum and the stored forms.
#include "pictor/face_toolkit/vin/image.h"

#include <gtest/gtest.h>

#include <random>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

// A w x h image whose value at (x, y) is 10 y + x.
vin_Image Counting(int32_t w, int32_t h) {
  vin_Image image(w, h, 0);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) image.at(x, y) = static_cast<float>(10 * y + x);
  }
  return image;
}

TEST(NetImage, SubImagesMustLieInsideEvenWhenEmpty) {
  const vin_Image image = Counting(4, 3);
  vin_Image part;
  EXPECT_TOOLKIT_ERROR(image.getSubImage(vin_Offset(-1, 0), vin_ImageSize(0, 0), part),
                       "offset (-1,0) and area (0,0) does not fit into image (4,3)");
  EXPECT_TOOLKIT_ERROR(image.getSubImage(vin_Offset(2, 1), vin_ImageSize(3, 1), part),
                       "does not fit");
  image.getSubImage(vin_Offset(1, 1), vin_ImageSize(2, 2), part);
  EXPECT_EQ(part.width(), 2);
  EXPECT_EQ(part.at(0, 0), 11);
  EXPECT_EQ(part.at(1, 1), 22);
}

TEST(NetImage, StridedSamplingKeepsWholeBundles) {
  const vin_Image image = Counting(9, 2);
  vin_Image samples;
  image.getSubImage(vin_Offset(0, 0), ets_Int2DVec(2, 1), vin_ImageSize(2, 1), 3, samples);
  ASSERT_EQ(samples.width(), 6);
  ASSERT_EQ(samples.height(), 1);
  const float expected[] = {0, 1, 2, 6, 7, 8};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(samples.data()[i], expected[i]) << i;
  // Two samples three pixels apart need 3 x (3 + 1) = 12 columns.
  EXPECT_TOOLKIT_ERROR(
      image.getSubImage(vin_Offset(0, 0), ets_Int2DVec(3, 1), vin_ImageSize(2, 1), 3, samples),
      "area (12,1)");
}

TEST(NetImage, StridedSamplingWithoutSamplesReadsNothing) {
  // No samples at steps beyond 1 span less than no columns or rows: the sampling fits and gives an
  // empty image; a negative size or step is refused.
  const vin_Image image = Counting(6, 2);
  struct Case {
    ets_Int2DVec step;
    vin_ImageSize size;
    int32_t w, h;
  };
  for (const Case& c :
       {Case{{2, 1}, {0, 1}, 0, 1}, Case{{1, 3}, {1, 0}, 3, 0}, Case{{4, 4}, {0, 0}, 0, 0}}) {
    vin_Image samples(1, 1, 5);
    image.getSubImage(vin_Offset(3, 1), c.step, c.size, 3, samples);
    EXPECT_EQ(samples.width(), c.w);
    EXPECT_EQ(samples.height(), c.h);
  }
  vin_Image samples;
  EXPECT_TOOLKIT_ERROR(
      image.getSubImage(vin_Offset(0, 0), ets_Int2DVec(1, 1), vin_ImageSize(-1, 1), 1, samples),
      "area (-1,1) does not fit");
  EXPECT_TOOLKIT_ERROR(
      image.getSubImage(vin_Offset(4, 0), ets_Int2DVec(-2, 1), vin_ImageSize(2, 1), 1, samples),
      "does not fit");
}

TEST(NetImage, ConvertsWithAGivenExponentSaturating) {
  vin_Image image(4, 1, 0);
  const float values[] = {1.0f, -1.0f, 0.5f, 0.0117f};
  std::copy(values, values + 4, image.data());
  vin_Int8Image codes;
  codes.fromFloat(image, -7);
  EXPECT_EQ(codes.exp(), -7);
  EXPECT_EQ(codes[0], 127);   // 128 saturates
  EXPECT_EQ(codes[1], -128);  // exactly representable
  EXPECT_EQ(codes[2], 64);
  EXPECT_EQ(codes[3], 1);  // 1.4976 rounds to 1
}

TEST(NetImage, AutomaticExponentPutsTheLargestMagnitudeIntoTheUpperHalf) {
  struct Case {
    float largest;
    int32_t exp;
  };
  for (const Case& c : {Case{1.0f, -6}, Case{200.0f, 1}, Case{-1.0f, -6}, Case{127.0f, 0},
                        Case{63.5f, -1}, Case{0.0f, 0}}) {
    vin_Image image(2, 1, 0);
    image.data()[1] = c.largest;
    vin_Int8Image codes;
    codes.fromFloat(image);
    EXPECT_EQ(codes.exp(), c.exp) << c.largest;
    if (c.largest != 0) {
      const float magnitude = std::abs(c.largest) * std::ldexp(1.0f, -c.exp);
      EXPECT_GT(magnitude, 63.5f) << c.largest;
      EXPECT_LE(magnitude, 127.0f) << c.largest;
    }
  }
  // Infinity and NaN leave no exponent search that ends; they saturate or give 0.
  vin_Image odd(2, 1, std::numeric_limits<float>::infinity());
  odd.data()[1] = std::nanf("");
  vin_Int8Image codes;
  codes.fromFloat(odd);
  EXPECT_EQ(codes.exp(), 0);
  EXPECT_EQ(codes[0], 127);
  EXPECT_EQ(codes[1], 0);
}

TEST(NetImage, WindowMaxFastFormsAgreeWithThePlainLoop) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(-128, 127);
  vin_Int8Image image;
  image.init(12, 5, 0, -7);
  for (int32_t i = 0; i < image.valueCount(); ++i) image[i] = static_cast<int8_t>(value(random));
  for (const vin_ImageSize& area :
       {vin_ImageSize(2, 2), vin_ImageSize(3, 3), vin_ImageSize(2, 3), vin_ImageSize(1, 1)}) {
    for (int32_t bundle : {1, 2, 3}) {
      const vin_Offset offset(bundle, 1);
      int8_t fast[3];
      image.windowMax(offset, bundle, area, fast);
      for (int32_t k = 0; k < bundle; ++k) {
        int32_t largest = -128;
        for (int32_t j = 0; j < area.h; ++j) {
          for (int32_t i = 0; i < area.w; ++i) {
            largest =
                std::max<int32_t>(largest, image.row(offset.y + j)[offset.x + i * bundle + k]);
          }
        }
        EXPECT_EQ(fast[k], largest) << area.w << "x" << area.h << " bundle " << bundle;
      }
    }
  }
}

TEST(NetImage, Int8TextHasOneLineOfValuesPerRow) {
  vin_Int8Image image;
  image.init(2, 1, 0, -7);
  image[0] = 3;
  image[1] = -4;
  const std::string text = TextOf(image);
  EXPECT_EQ(text,
            "vin_Int8Image 1.00\n{\n\twidth =  2\n\theight = 1\n\texp =    -7\n\t   3   -4 \n}\n");
  EXPECT_TRUE(Parse<vin_Int8Image>(text) == image);
  EXPECT_TRUE(Parse<vin_Int8Image>(test_support::BinaryOf(image)) == image);
}

TEST(NetImage, ArraysReadAnyCollectionOfFloatImages) {
  vin_ImageArr empty;
  EXPECT_EQ(empty.min(), 0);
  EXPECT_EQ(empty.max(), 0);

  vin_ImageArr weights(2);
  weights[0] = Counting(2, 1);
  weights[1].init(1, 1, -3);
  const auto read = Parse<vin_ImageArr>(TextOf(weights));
  ASSERT_EQ(read.size(), 2);
  EXPECT_TRUE(read[0] == weights[0]);
  EXPECT_EQ(read.min(), -3);
  EXPECT_EQ(read.max(), 1);

  ebs_ObjectArr objects;
  objects.append(weights[0]);
  objects.append();
  vin_ImageArr assigned;
  assigned.assignFrom(objects);
  ASSERT_EQ(assigned.size(), 2);
  EXPECT_EQ(assigned[0].width(), 2);
  EXPECT_EQ(assigned[1].size(), 0);

  vin_Int8ImageArr codes;
  weights.toInt8Arr(codes);
  ASSERT_EQ(codes.size(), 2);
  EXPECT_EQ(codes[0].exp(), -6);  // largest magnitude 1
  EXPECT_EQ(codes[1].exp(), -5);  // largest magnitude 3
}

TEST(NetImage, VectorReferencesAndSizeChecks) {
  const ets_FloatVec values{1, 2, 3, 4, 5, 6};
  vin_Image image;
  image.refFromVec(3, 2, values);
  EXPECT_EQ(image.data(), values.data());
  EXPECT_EQ(image.at(2, 1), 6);
  EXPECT_TOOLKIT_ERROR(image.refFromVec(4, 3, values),
                       "vector size (6) differs from required size (4x3)");
  vin_Image other(2, 2, 1);
  vin_Image sum = Counting(3, 2);
  EXPECT_TOOLKIT_ERROR(sum += other, "images differ in size (6 vs. 4)");
  EXPECT_EQ(sum.at(1, 0), 1);
}

TEST(NetImage, AssignmentsTakeTheirOwnKindOrConvertFloatImages) {
  // An 8-bit image converts a float image with the automatic exponent.
  vin_Int8Image bytes;
  static_cast<ebs_Object&>(bytes) = vin_Image(2, 1, 1.0f);
  EXPECT_EQ(bytes.exp(), -6);
  EXPECT_EQ(bytes[1], 64);
  // A float image takes any float image.
  eim_FloatImage plain;
  plain.size(3, 2);
  plain.fill(2.5f);
  vin_Image image;
  static_cast<ebs_Object&>(image) = plain;
  EXPECT_EQ(image.width(), 3);
  EXPECT_EQ(image.at(2, 1), 2.5f);

  const vin_ImageSize size(1, 1);
  struct Refusal {
    ebs_Object* target;
    const ebs_Object* source;
    const char* message;
  };
  vin_ImageArr images;
  vin_Int8ImageArr byteImages;
  vin_ImageSize otherSize;
  const Refusal refusals[] = {
      {&bytes, &size,
       "ebs_Object& vin_Int8Image::operator=( const ebs_Object& objectA ) : cannot convert class "
       "'vin_ImageSize&' into 'vin_Int8Image&'"},
      {&image, &size,
       "ebs_Object& vin_Image::operator=( const ebs_Object& objectA ) : cannot convert class "
       "'vin_ImageSize&' into 'vin_Image&'"},
      {&otherSize, &image,
       "ebs_Object& vin_ImageSize::operator=( const ebs_Object& objectA ) : cannot convert class "
       "'vin_Image&' into 'vin_ImageSize&'"},
      {&images, &image,
       "ebs_Object& vin_ImageArr::operator=( const ebs_Object& objectA ) : cannot convert class "
       "'vin_Image&' into 'vin_ImageArr&'"},
      {&byteImages, &image,
       "ebs_Object& vin_Int8ImageArr::operator=( const ebs_Object& objectA ) : cannot convert "
       "class 'vin_Image&' into 'vin_Int8ImageArr&'"},
  };
  for (const Refusal& refusal : refusals) {
    EXPECT_TOOLKIT_ERROR(*refusal.target = *refusal.source, refusal.message);
  }
}

}  // namespace
}  // namespace pictor
