// The colour detector in a face finder module, as a module file holds it, on a camera frame whose
// chroma plane is half the size of its luma plane.
#include <gtest/gtest.h>

#include <string>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/image_input.h"
#include "pictor/face_toolkit/vcf/precision_detector.h"
#include "pictor/face_toolkit/vfr/face_finder.h"
#include "samples/pictor/faces/colour_face_samples.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

std::string ColourFinderText() {
  return std::string(R"(vfr_VdeFaceFinder
epi_Module version =    2.01
module id =             0
process approved only = true
1.04
detector =  ebs_ObjectRef to )") +
         samples::SampleColourDetectorText() + R"(
slant start angle deg = 0
slant step angle deg =  22.5
slant steps =           0
allow color =           true
place graph list into dcr = false
scan region = ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 )
)";
}

TEST(ColourFaceFinder, FindsTheFaceOfAFrameWithHalfSizeChroma) {
  const auto finder =
      Parse<vfr_VdeFaceFinder>(BinaryOf(Parse<vfr_VdeFaceFinder>(ColourFinderText())));
  samples::GreyImage grey(160, 120, 90);
  samples::DrawFace(grey, 50, 30, 2);
  samples::AddNoise(grey, 12, 9);
  eim_ByteImage luma(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), luma.data());
  eim_SegmLCByteImage frame(luma);
  frame.log2SizeRatio(1, eim_UV_SAMPLE_FAST);

  epi_CommonDCR carrier;
  frame >> carrier;
  finder.in(carrier);
  const epi_CommonDCR face = finder.out();
  ASSERT_TRUE(face.approved());
  const auto& graph = face.spatialGraph(epi_TOOLKIT_GRAPH);
  EXPECT_NEAR(graph.findNode(0)->posE.x, 50 + 7 * 2, 4);
  EXPECT_NEAR(graph.findNode(1)->posE.x, 50 + 17 * 2, 4);
  EXPECT_NEAR(graph.findNode(1)->posE.y, 30 + 9 * 2, 4);
  EXPECT_FALSE(finder.out().approved());
}

}  // namespace
}  // namespace pictor
