// A face model as a text module list: a detector, the crop and resize converter and the histogram
// equaliser cut a normalised patch out of a picture with one drawn face, with the eyes where the
// drawing and the crop's geometry put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/crop_resize.h"
#include "pictor/face_toolkit/epi/image_input.h"
#include "pictor/face_toolkit/epi/module_list.h"
#include "pictor/face_toolkit/epi/section_converters.h"
#include "pictor/face_toolkit/vcf/precision_detector.h"
#include "pictor/face_toolkit/vde/detector_module.h"
#include "samples/pictor/faces/colour_face_samples.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

constexpr float kFaceX = 40;
constexpr float kFaceY = 30;
constexpr float kFaceScale = 3;
constexpr int32_t kPatchSize = 128;

// The list as a module file holds it.
std::string ModuleListText() {
  vde_DetectorModule detector;
  detector.detectorE = Parse<vcf_PrecisionDetector>(samples::SampleColourDetectorText());
  detector.passColorImageE = true;
  epi_CrpRszCnv crop;
  crop.imageSectionTypeE = epi_GRAPH_BOUNDING_BOX;
  // The graph holds only the eyes, so the region is a window around them.
  crop.srcWidthE = 0.4f;
  crop.srcHeightE = 0.4f;
  epi_HstEquCnv equalise;
  equalise.imageSectionTypeE = epi_WHOLE_IMAGE;
  epi_ModuleList list;
  list.append(detector);
  list.append(crop);
  list.append(equalise);
  return TextOf(list);
}

epi_CommonDCR DrawnFace() {
  samples::GreyImage grey(160, 140, 90);
  samples::DrawFace(grey, kFaceX, kFaceY, kFaceScale);
  samples::AddNoise(grey, 6, 5);
  eim_ByteImage luma(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), luma.data());
  epi_CommonDCR carrier;
  eim_SegmLCByteImage(luma) >> carrier;
  carrier.set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO);
  return carrier;
}

TEST(FacePatchChainTest, PutsTheDrawnEyesAtThePredictedPatchPositions) {
  const std::string text = ModuleListText();
  ASSERT_EQ(text.rfind("epi_ModuleList", 0), 0u);
  const auto list = Parse<epi_ModuleList>(text);

  list.in(DrawnFace());
  epi_CommonDCR face = list.out();
  ASSERT_TRUE(face.approved());

  // Where the drawing has its eye centres, seen through the region that the crop took.
  const ets_FloatRect region = ebs_checkedCast<ets_FloatRectObj>(face.item(epi_MAIN_ROI)).rect;
  const float zoom = kPatchSize / region.width();
  EXPECT_NEAR(region.height() * zoom, kPatchSize, 2);  // square to within the pixel grid
  const auto predicted = [&](float modelX, float modelY) {
    return ets_Float2DVec(
        (kFaceX + modelX * kFaceScale - region.x1()) * zoom,
        (kFaceY + modelY * kFaceScale - region.y1()) * kPatchSize / region.height());
  };
  const auto& patch = ebs_checkedCast<eim_ByteImage>(face.image(epi_MAIN_BYTE_IMAGE));
  ASSERT_EQ(patch.width(), kPatchSize);
  ASSERT_EQ(patch.height(), kPatchSize);
  const auto greyAt = [&](const ets_Float2DVec& p) {
    return patch.at(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
  };

  const egp_SpatialGraph& graph = face.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const ets_Float2DVec eyes[] = {predicted(7, 9), predicted(17, 9)};
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The detector finds the eyes to within its scan step; the patch has them exactly.
    EXPECT_NEAR(graph.node(i).posE.x, eyes[i].x, 2 * kFaceScale * zoom);
    EXPECT_NEAR(graph.node(i).posE.y, eyes[i].y, 2 * kFaceScale * zoom);
    EXPECT_LT(greyAt(eyes[i]), 40);  // equalised: the eyes are among the darkest pixels
  }
  EXPECT_GT(greyAt(predicted(12, 9)), 150);   // the bridge of the nose
  EXPECT_GT(greyAt(predicted(12, 14)), 150);  // the cheeks
  EXPECT_TRUE(face.imageInfo(epi_MAIN_IMAGE_INFO).histogramEqualization);
  EXPECT_FALSE(list.out().approved());  // one face only
}

}  // namespace
}  // namespace pictor
