#include "pictor/face_toolkit/vpf/sat_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vpf/rect_feature.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using samples::FaceDrawing;
using samples::GreyImage;

vpf_SatDetector SampleDetector() {
  return Parse<vpf_SatDetector>(samples::SampleFaceDetectorText());
}

eim_ByteImage ToImage(const GreyImage& grey) {
  eim_ByteImage image(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), image.data());
  return image;
}

std::vector<vde_DetInfo> Faces(const vde_DetInfoArr& detections) {
  std::vector<vde_DetInfo> faces;
  for (const vde_DetInfo& detection : detections) {
    if (detection.actE > 0) faces.push_back(detection);
  }
  return faces;
}

// A noisy picture with one drawn face of the scale, its window's corner at (x, y).
GreyImage FacePicture(float x, float y, float scale, FaceDrawing drawing = FaceDrawing::kFace,
                      bool upsideDown = false) {
  GreyImage grey(160, 140, 90);
  samples::DrawFace(grey, x, y, scale, drawing, upsideDown);
  samples::AddNoise(grey, 12, 7);
  return grey;
}

TEST(SatDetector, FindsEachDrawnFaceOnceAtItsPlaceAndSize) {
  const vpf_SatDetector detector = SampleDetector();
  for (float scale : {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f}) {
    SCOPED_TRACE(scale);
    const float x = 23.5f, y = 17;
    vde_DetInfoArr detections;
    detector.process(ToImage(FacePicture(x, y, scale)), detections);
    const std::vector<vde_DetInfo> faces = Faces(detections);
    ASSERT_EQ(faces.size(), 1u);
    const vde_DetInfo& face = faces[0];
    const float size = 24 * face.ulsE.z;
    EXPECT_NEAR(face.ulsE.x + size / 2, x + 12 * scale, 2 * scale);
    EXPECT_NEAR(face.ulsE.y + size / 2, y + 12 * scale, 2 * scale);
    EXPECT_NEAR(size, 24 * scale, 6 * scale);
    EXPECT_LT(face.actE, 1);
  }
}

TEST(SatDetector, FindsNoBlankOvalNoiseOrFlatGround) {
  const vpf_SatDetector detector = SampleDetector();
  GreyImage noise(160, 140, 90);
  samples::AddNoise(noise, 60, 3);
  GreyImage flat(160, 140, 90);
  for (const GreyImage& grey : {FacePicture(30, 30, 2, FaceDrawing::kBlankOval), noise, flat}) {
    vde_DetInfoArr detections;
    EXPECT_EQ(detector.process(ToImage(grey), detections), 1);
    EXPECT_LT(detections[0].actE, 0);
  }
}

TEST(SatDetector, ScoresAnUpsideDownFaceBelowAnUprightOne) {
  const vpf_SatDetector detector = SampleDetector();
  vde_DetInfoArr upright, turned;
  detector.process(ToImage(FacePicture(30, 30, 2)), upright);
  detector.process(ToImage(FacePicture(30, 30, 2, FaceDrawing::kFace, true)), turned);
  ASSERT_EQ(Faces(upright).size(), 1u);
  const std::vector<vde_DetInfo> found = Faces(turned);
  EXPECT_TRUE(found.empty() || found[0].actE < Faces(upright)[0].actE);
}

TEST(SatDetector, FindsTheSameAfterSetRangeAndFromTheBinaryForm) {
  vpf_SatDetector ranged = SampleDetector();
  const vpf_SatDetector binary = Parse<vpf_SatDetector>(BinaryOf(ranged));
  for (float scale : {1.5f, 3.0f}) {
    SCOPED_TRACE(scale);
    const eim_ByteImage image = ToImage(FacePicture(40, 20, scale));
    vde_DetInfoArr all, near, stored;
    SampleDetector().process(image, all);
    // The reference distance of the drawing is 10 pixels per unit of scale.
    ranged.setRange(8 * scale, 12.5f * scale);
    ranged.process(image, near);
    binary.process(image, stored);
    ASSERT_EQ(Faces(all).size(), 1u);
    ASSERT_EQ(Faces(near).size(), 1u);
    ASSERT_EQ(Faces(stored).size(), 1u);
    EXPECT_NEAR(Faces(near)[0].ulsE.z, Faces(all)[0].ulsE.z, 0.3f * scale);
    EXPECT_EQ(Faces(stored)[0].ulsE, Faces(all)[0].ulsE);
    EXPECT_EQ(Faces(stored)[0].actE, Faces(all)[0].actE);
  }
}

// The detector has one stored form, version 1.06; a later version is refused.
TEST(SatDetector, IsReadAndWrittenAsVersion106Only) {
  const std::string plain = TextOf(SampleDetector());
  ASSERT_NE(plain.find("vpf_SatDetector 1.06"), std::string::npos);
  EXPECT_EQ(TextOf(Parse<vpf_SatDetector>(BinaryOf(SampleDetector()))), plain);
  std::string later = std::string(samples::SampleFaceDetectorText()) + "dev inset = 1\n";
  later.replace(later.find("vpf_SatDetector 1.06"), std::strlen("vpf_SatDetector 1.06"),
                "vpf_SatDetector 1.07");
  EXPECT_TOOLKIT_ERROR(
      Parse<vpf_SatDetector>(later),
      "version number '107' of stream data is newer than version number '106' of class");
}

TEST(SatDetector, ScansAClampedRegionAndAnswersInImageCoordinates) {
  const vpf_SatDetector detector = SampleDetector();
  const eim_ByteImage image = ToImage(FacePicture(70, 50, 1.5f));
  vde_DetInfoArr whole, part;
  detector.process(image, whole);
  detector.process(image, ets_IntRect(40, 30, 400, 400), part);
  ASSERT_EQ(Faces(whole).size(), 1u);
  ASSERT_EQ(Faces(part).size(), 1u);
  EXPECT_NEAR(Faces(part)[0].ulsE.x, Faces(whole)[0].ulsE.x, 1.5f);
  EXPECT_NEAR(Faces(part)[0].ulsE.y, Faces(whole)[0].ulsE.y, 1.5f);
}

TEST(SatDetector, AnImageSmallerThanTheWindowGivesOneEntryAtTheRegionOrigin) {
  const vpf_SatDetector detector = SampleDetector();
  const eim_ByteImage image = ToImage(FacePicture(0, 0, 1));
  vde_DetInfoArr detections;
  EXPECT_EQ(detector.process(image, ets_IntRect(10, 20, 15, 25), detections), 1);
  EXPECT_EQ(detections[0].actE, -1);
  EXPECT_EQ(detections[0].ulsE.x, 10);
  EXPECT_EQ(detections[0].ulsE.y, 20);
}

TEST(SatDetector, ARegionOutsideTheImageScansNothing) {
  const vpf_SatDetector detector = SampleDetector();
  const eim_ByteImage image = ToImage(FacePicture(70, 50, 1.5f));
  vde_DetInfoArr detections;
  EXPECT_EQ(detector.process(image, ets_IntRect(200, 10, 260, 90), detections), 1);
  EXPECT_EQ(detections[0].actE, -1);
  EXPECT_EQ(detections[0].ulsE.x, 160);
  EXPECT_EQ(detections[0].ulsE.y, 10);
}

TEST(SatDetector, RejectsInconsistentOrMissingParts) {
  const std::string text = samples::SampleFaceDetectorText();
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  EXPECT_TOOLKIT_ERROR(Parse<vpf_SatDetector>(replaced("patch width =   -1", "patch width = 20")),
                       "patch width inconsistent");
  EXPECT_TOOLKIT_ERROR(
      Parse<vpf_SatDetector>(replaced("compact features = false\nmin contrast = 10",
                                      "compact features = true\nmin contrast = 0.5")),
      "Use of compact features but minContrastE < 1.0");
  // Old versions: a pre filter is refused, and version 103 drops the rotated feature.
  EXPECT_TOOLKIT_ERROR(
      Parse<vpf_SatDetector>(
          replaced("1.06", "1.05").insert(text.find("hit limit"), "pre filter = true\n")),
      "pre filter: deprecated functionality");
  std::string old = replaced("1.06", "1.03");
  old.insert(old.find("hit limit"), "pre filter = false\n");
  old.replace(old.find("compact features"), std::string::npos, "feature r45 = NULL\n");
  EXPECT_EQ(Faces([&] {
              vde_DetInfoArr detections;
              Parse<vpf_SatDetector>(old).process(ToImage(FacePicture(30, 30, 2)), detections);
              return detections;
            }())
                .size(),
            1u);

  // A refused preparation stays refused: the next scan fails the same way instead of running on
  // what the earlier model had prepared.
  vpf_SatDetector changed = SampleDetector();
  changed.patchWidthE = 20;
  changed.setRange(10, 40);
  EXPECT_TOOLKIT_ERROR(changed.init(), "patch width inconsistent");
  vde_DetInfoArr refused;
  EXPECT_TOOLKIT_ERROR(changed.process(ToImage(FacePicture(30, 30, 2)), refused),
                       "patch width inconsistent");

  vpf_SatDetector empty;
  EXPECT_TOOLKIT_ERROR(empty.init(), "patch width not specified");
  EXPECT_TOOLKIT_ERROR(empty.setRange(10, 20), "Could not determine reference distance");
  // Reference nodes on one spot would make every scale infinite.
  vpf_SatDetector collapsed =
      Parse<vpf_SatDetector>(replaced("pos = ( 17, 9, 0 )", "pos = ( 7, 9, 0 )"));
  EXPECT_TOOLKIT_ERROR(collapsed.setRange(10, 20), "Could not determine reference distance");
  vpf_SatDetector featureless;
  featureless.patchWidthE = featureless.patchHeightE = 24;
  vde_DetInfoArr detections;
  EXPECT_TOOLKIT_ERROR(featureless.process(eim_ByteImage(50, 50), detections), "feature missing");
}

TEST(SatDetector, ContrastLimitRoundsEachProductInTurn) {
  // 0.01 * 10 rounds to 0.099999994 and that times 10 to 0.99999994, where 0.01 * 100 gives 1;
  // 0.01 * 14 * 14 goes the other way (1.96000004, against 1.95999992).
  EXPECT_EQ(vpf_contrastLimit(0.01f, 10, 10), 0.99999994f * 0.99999994f);
  EXPECT_LT(vpf_contrastLimit(0.01f, 10, 10), 1.0f);
  EXPECT_EQ(vpf_contrastLimit(0.01f, 14, 14), 1.96000004f * 1.96000004f);
  EXPECT_EQ(vpf_contrastLimit(10, 24, 24), 5760.0f * 5760.0f);
  EXPECT_EQ(vpf_contrastLimit(0, 24, 24), 0.0f);
}

}  // namespace
}  // namespace pictor
