#include "pictor/face_toolkit/epi/image_input.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(ImageInputTest, SharesGreyImagesAndSplitsColourOnes) {
  epi_CommonDCR carrier;
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, egp_SpatialGraph());
  eim_RGBByteImage colour;
  colour.size(4, 2);
  colour.fill({200, 10, 10});
  colour >> carrier;
  EXPECT_TRUE(carrier.approved());
  EXPECT_EQ(carrier.image(epi_MAIN_BYTE_IMAGE).width(), 4);
  EXPECT_TRUE(carrier.contains(epi_MAIN_UV_IMAGE));
  EXPECT_TRUE(carrier.contains(epi_IMAGE_TAG));
  EXPECT_EQ(carrier.imageID(), 0);
  EXPECT_TRUE(carrier.contains(epi_MAIN_SPATIAL_GRAPH));

  // A grey image is shared, not copied, and drops the chroma of the colour image before.
  const eim_ImagePtr grey(ert_make<eim_ByteImage>(3, 3));
  carrier.imageID(7);
  grey >> carrier;
  EXPECT_EQ(&carrier.image(epi_MAIN_BYTE_IMAGE), grey.get());
  EXPECT_FALSE(carrier.contains(epi_MAIN_UV_IMAGE));
  EXPECT_EQ(carrier.imageID(), 7);

  // Planes go in as they are.
  const eim_ImagePtr planes(ert_make<eim_SegmLCByteImage>(colour));
  planes >> carrier;
  EXPECT_EQ(&carrier.image(epi_MAIN_BYTE_IMAGE),
            &static_cast<const eim_SegmLCByteImage&>(*planes).yImage());

  EXPECT_TOOLKIT_ERROR(eim_FloatImage() >> carrier, "unhandled image type 'eim_FloatImage'");
  EXPECT_TOOLKIT_ERROR(eim_ImagePtr(ert_make<eim_FloatImage>()) >> carrier,
                       "cannot assign 'eim_FloatImage' to data carrier");
  EXPECT_TOOLKIT_ERROR(eim_ImagePtr() >> carrier, "cannot assign 'NULL' to data carrier");
}

}  // namespace
}  // namespace pictor
