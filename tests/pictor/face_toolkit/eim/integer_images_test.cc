#include <gmock/gmock.h>

#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Parse;
using test_support::TextOf;
using test_support::WarningRecorder;
using testing::ElementsAre;

TEST(IntImage, ConvertsAddsAndPastesWithoutOverflow) {
  eim_IntImage ints;
  ints = ImageOf<eim_FloatImage>({{-1.7f, 2.9f}});
  EXPECT_THAT(RowsOf(ints), ElementsAre(ElementsAre(-1, 2)));
  ints = ImageOf<eim_IntImage>({{-300, 3}});
  ints += ImageOf<eim_ByteImage>({{200, 0}});
  ints *= ImageOf<eim_FloatImage>({{1, 0.5f}});
  EXPECT_THAT(RowsOf(ints), ElementsAre(ElementsAre(-100, 1)));
  EXPECT_TOOLKIT_ERROR(ints += ImageOf<eim_ComplexImage>({{{}, {}}}),
                       "attempt to add an unknown type");
  EXPECT_TOOLKIT_ERROR(
      ints = ImageOf<eim_ShortImage>({{1}}),
      "eim_IntImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type");

  const auto wide = ImageOf<eim_IntImage>({{70000, 5}});
  eim_IntImage target;
  target.copy(wide, ets_IntRect(-2, 0, 1, 1));
  EXPECT_THAT(RowsOf(target), ElementsAre(ElementsAre(70000, 70000, 70000)));
  EXPECT_TOOLKIT_ERROR(target.copy(9, 0, wide),
                       "no section shared by destination and source rectangle");

  eim_ByteImage bytes;
  bytes = wide;
  EXPECT_THAT(RowsOf(bytes), ElementsAre(ElementsAre(70000 % 256, 5)));
}

TEST(ShortImage, WrapsAtSixteenBits) {
  eim_ShortImage shorts;
  shorts = ImageOf<eim_FloatImage>({{-1.7f, 40000.0f}});
  EXPECT_THAT(RowsOf(shorts), ElementsAre(ElementsAre(-1, -25536)));
  shorts = ImageOf<eim_ShortImage>({{30000, 300}});
  shorts += ImageOf<eim_ShortImage>({{30000, 0}});
  shorts *= ImageOf<eim_FloatImage>({{1, 0.5f}});
  EXPECT_THAT(RowsOf(shorts), ElementsAre(ElementsAre(-5536, 150)));
  EXPECT_TOOLKIT_ERROR(shorts = ImageOf<eim_AbsPhaseImage>({{{}}}),
                       "attempt to copy an unknown type");

  eim_ShortImage picture;
  picture.import(ImageOf<eim_ComplexImage>({{ebs_Complex(1, 0)}}), ebs_CMPL_REAL, -1, 1);
  EXPECT_EQ(picture.at(0, 0), 32767);
  picture.import(ImageOf<eim_ComplexImage>({{ebs_Complex(0.3f, 0.4f)}}), ebs_CMPL_ABS, 0, 1);
  EXPECT_EQ(picture.at(0, 0), 0);

  const WarningRecorder warnings;
  shorts.copy(50, 0, ImageOf<eim_ByteImage>({{1}}));
  EXPECT_THAT(warnings.warnings(), ElementsAre(testing::HasSubstr("no section shared")));
}

TEST(IntegerImages, RotateAboutACentreInsideThemAndRescale) {
  const auto ints =
      ImageOf<eim_IntImage>({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  eim_IntImage turned;
  turned.rotate(ints, 0, 4, 4);
  EXPECT_EQ(turned, static_cast<const eim_Image&>(ints));
  EXPECT_TOOLKIT_ERROR(turned.rotate(ints, 0, 5, 0), "rotation center not within image");
  eim_ShortImage shorts;
  shorts = ints;
  eim_ShortImage turnedShorts;
  EXPECT_TOOLKIT_ERROR(turnedShorts.rotate(ints, 0, 0, 0), "rotate: only eim_ShortImage allowed");
  turnedShorts.rotate(shorts, 0, 4, 4);
  EXPECT_EQ(turnedShorts, static_cast<const eim_Image&>(shorts));

  eim_IntImage small;
  small.rescale(ints, 2, 2);
  EXPECT_THAT(RowsOf(small), ElementsAre(ElementsAre(3, 5), ElementsAre(11, 13)));
  small.rescale(ints, ets_IntRect(1, 1, 1, 3), 4, 3);
  EXPECT_EQ(RowsOf(small), std::vector<std::vector<int32_t>>(3, std::vector<int32_t>(4, 0)));

  // Integer images take the weight from the next position, (p + 1) - trunc(p + 1), which for
  // p = 2/3 and 4/3 is a few units in the last place away from p - trunc(p); large values show it
  // (the plain fraction would give 200000000 and 199999984).
  small.rescale(ImageOf<eim_IntImage>({{0, 300000000, 0}}), 4, 1);
  EXPECT_THAT(RowsOf(small), ElementsAre(ElementsAre(0, 200000016, 199999952, 0)));
}

// The last blend is in double: in float these pixels would come out up to 6 units higher near 1e8,
// and the int16 one a unit higher.
TEST(IntegerImages, RotationBlendsTheRowsInDouble) {
  const auto ints = ImageOf<eim_IntImage>({{100000000, 100007003, 100014006},
                                           {100013001, 100003004, 100010007},
                                           {100009002, 100016005, 100006008}});
  eim_IntImage turned;
  turned.rotate(ints, 0.5f, 1, 1);
  EXPECT_THAT(RowsOf(turned), ElementsAre(ElementsAre(100007423, 100009871, 100010250),
                                          ElementsAre(100006540, 100003008, 100008231),
                                          ElementsAre(100010343, 100012054, 100011232)));

  const auto shorts = ImageOf<eim_ShortImage>({{32481, 24973}, {24973, 32481}});
  eim_ShortImage turnedShorts;
  turnedShorts.rotate(shorts, 0.001f, 1, 1);
  EXPECT_EQ(turnedShorts.at(0, 0), 32465);
}

TEST(IntegerImages, WriteAndReadTheirStreamForms) {
  const auto shorts = ImageOf<eim_ShortImage>({{-3, 7}});
  EXPECT_THAT(TextOf(shorts), testing::EndsWith("1.00 width = 2\nheight = 1\n-3 7 \n"));
  EXPECT_EQ(Parse<eim_ShortImage>(TextOf(shorts)), static_cast<const eim_Image&>(shorts));
  EXPECT_EQ(Parse<eim_ShortImage>(BinaryOf(shorts)), static_cast<const eim_Image&>(shorts));
  const auto ints = ImageOf<eim_IntImage>({{-70000, 1}, {2, 3}});
  EXPECT_EQ(Parse<eim_IntImage>(TextOf(ints)), static_cast<const eim_Image&>(ints));
  EXPECT_EQ(Parse<eim_IntImage>(BinaryOf(ints)), static_cast<const eim_Image&>(ints));
}

}  // namespace
}  // namespace pictor
