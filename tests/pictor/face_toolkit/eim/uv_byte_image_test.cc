#include <gmock/gmock.h>

#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Parse;
using test_support::TextOf;
using test_support::WarningRecorder;
using testing::ElementsAre;

ebs_UVByte Uv(int u, int v) { return {static_cast<uint8_t>(u), static_cast<uint8_t>(v)}; }

TEST(UVByteImage, CopiesOnlyChromaImages) {
  const auto source = ImageOf<eim_UVByteImage>({{Uv(1, 2), Uv(3, 4)}});
  eim_UVByteImage target;
  target = source;
  EXPECT_EQ(target, static_cast<const eim_Image&>(source));
  EXPECT_TOOLKIT_ERROR(target = ImageOf<eim_ByteImage>({{1}}),
                       "attempt to copy an unhandled type \"ByteImage\"");

  target.size(4, 1);
  target.copy(0, 0, source, ets_IntRect(-1, 0, 3, 1));
  EXPECT_THAT(RowsOf(target), ElementsAre(ElementsAre(Uv(1, 2), Uv(1, 2), Uv(3, 4), Uv(3, 4))));
  EXPECT_TOOLKIT_ERROR(target.copy(0, 0, ImageOf<eim_ByteImage>({{1}})),
                       "source image (eim_ByteImage) not handled");
  const WarningRecorder warnings;
  target.copy(9, 0, ImageOf<eim_ByteImage>({{1}}));
  EXPECT_THAT(warnings.warnings(), ElementsAre(testing::HasSubstr("no section shared")));

  auto mirrored = ImageOf<eim_UVByteImage>({{Uv(1, 2), Uv(3, 4), Uv(5, 6)}});
  mirrored.mirrorX();
  EXPECT_THAT(RowsOf(mirrored), ElementsAre(ElementsAre(Uv(5, 6), Uv(3, 4), Uv(1, 2))));
}

TEST(UVByteImage, StoresPairs) {
  const auto image = ImageOf<eim_UVByteImage>({{Uv(1, 2), Uv(3, 4)}});
  EXPECT_THAT(TextOf(image), testing::EndsWith("height = 1\n[u = 1, v = 2], [u = 3, v = 4]\n"));
  EXPECT_EQ(Parse<eim_UVByteImage>(TextOf(image)), static_cast<const eim_Image&>(image));
  EXPECT_EQ(Parse<eim_UVByteImage>(BinaryOf(image)), static_cast<const eim_Image&>(image));
}

TEST(UVByteImage, WarpsEachChannelLikeAGreyImage) {
  const eim_ByteImage u = RandomByteImage(20, 16, 1);
  const eim_ByteImage v = RandomByteImage(20, 16, 2);
  eim_UVByteImage chroma;
  chroma.size(20, 16);
  for (int32_t i = 0; i < chroma.size(); ++i) chroma.data()[i] = {u.data()[i], v.data()[i]};
  ets_Float2DMat mat;
  mat.m[0][0] = 0.3f;
  mat.m[0][1] = -0.2f;
  mat.m[1][0] = 0.2f;
  mat.m[1][1] = 0.3f;
  const ets_Float2DAlt shrink(ets_Float2DVec(1, 2), mat);
  eim_UVByteImage warped;
  eim_filterWarp(warped, chroma, shrink, 6, 5, 1.0f, true);
  eim_ByteImage warpedU, warpedV;
  eim_filterWarp(warpedU, u, shrink, 6, 5, 1.0f, true);
  eim_filterWarp(warpedV, v, shrink, 6, 5, 1.0f, true);
  for (int32_t i = 0; i < warped.size(); ++i) {
    EXPECT_EQ(warped.data()[i], Uv(warpedU.data()[i], warpedV.data()[i])) << i;
  }
  EXPECT_TOOLKIT_ERROR(eim_filterWarp(warped, chroma, shrink, 6, 5, 1.0f, false),
                       "Pixel replication is not implemented");
}

}  // namespace
}  // namespace pictor
