#include "pictor/face_toolkit/vcf/precision_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vcf/quad_feature.h"
#include "pictor/face_toolkit/vcf/rect_feature.h"
#include "samples/pictor/faces/colour_face_samples.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using samples::FaceDrawing;
using samples::GreyImage;

// The sample detector as a module file stores it: in binary.
vcf_PrecisionDetector SampleDetector() {
  const auto fromText = Parse<vcf_PrecisionDetector>(samples::SampleColourDetectorText());
  return Parse<vcf_PrecisionDetector>(BinaryOf(fromText));
}

// A luma/chroma picture of the grey one, with neutral chroma.
eim_SegmLCByteImage ToColour(const GreyImage& grey) {
  eim_ByteImage luma(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), luma.data());
  return eim_SegmLCByteImage(luma);
}

GreyImage FacePicture(float x, float y, float scale, FaceDrawing drawing = FaceDrawing::kFace,
                      bool upsideDown = false) {
  GreyImage grey(160, 140, 90);
  samples::DrawFace(grey, x, y, scale, drawing, upsideDown);
  samples::AddNoise(grey, 12, 7);
  return grey;
}

std::vector<vde_DetInfo> Faces(const vde_DetInfoArr& detections) {
  std::vector<vde_DetInfo> faces;
  for (const vde_DetInfo& detection : detections) {
    if (detection.actE > 0) faces.push_back(detection);
  }
  return faces;
}

TEST(PrecisionDetector, FindsEachDrawnFaceOnceAtItsPlaceAndSize) {
  const vcf_PrecisionDetector detector = SampleDetector();
  for (float scale : {1.0f, 1.5f, 2.0f, 3.0f, 3.5f}) {
    SCOPED_TRACE(scale);
    const float x = 23.5f, y = 17;
    vde_DetInfoArr detections;
    detector.process(ToColour(FacePicture(x, y, scale)), ets_IntRect(), detections);
    const std::vector<vde_DetInfo> faces = Faces(detections);
    ASSERT_EQ(faces.size(), 1u);
    const vde_DetInfo& face = faces[0];
    const float size = 24 * face.ulsE.z;
    EXPECT_NEAR(face.ulsE.x + size / 2, x + 12 * scale, 2 * scale);
    EXPECT_NEAR(face.ulsE.y + size / 2, y + 12 * scale, 2 * scale);
    EXPECT_NEAR(size, 24 * scale, 6 * scale);
    EXPECT_LT(face.actE, 1);
    EXPECT_GT(face.hitE, 1);
  }
}

TEST(PrecisionDetector, FindsNoBlankOvalNoiseOrFlatGround) {
  const vcf_PrecisionDetector detector = SampleDetector();
  GreyImage noise(160, 140, 90);
  samples::AddNoise(noise, 60, 3);
  const GreyImage flat(160, 140, 90);
  const GreyImage negatives[] = {FacePicture(30, 30, 2, FaceDrawing::kBlankOval), noise, flat};
  for (const GreyImage& grey : negatives) {
    vde_DetInfoArr detections;
    EXPECT_EQ(detector.process(ToColour(grey), ets_IntRect(), detections), 1);
    EXPECT_EQ(detections[0].actE, -1);
  }
}

TEST(PrecisionDetector, FindsAnUpsideDownFaceWhenTheRollRangeCoversIt) {
  vcf_PrecisionDetector detector = SampleDetector();
  const eim_SegmLCByteImage picture = ToColour(FacePicture(40, 30, 2, FaceDrawing::kFace, true));
  ASSERT_TRUE(detector.setRollRange(135, 90));
  vde_DetInfoArr detections;
  detector.process(picture, ets_IntRect(), detections);
  const std::vector<vde_DetInfo> faces = Faces(detections);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(std::fabs(faces[0].rollE), 180);
  EXPECT_NEAR(faces[0].ulsE.x + 12 * faces[0].ulsE.z, 40 + 24, 4);

  // Placed on the turned face, the graph's eyes swap sides.
  egp_SpatialGraph graph;
  ASSERT_TRUE(detector.createGraph(faces[0], graph));
  EXPECT_NEAR(graph.node(0).posE.x, 40 + 17 * 2, 4);
  EXPECT_NEAR(graph.node(0).posE.y, 30 + 15 * 2, 4);
}

TEST(PrecisionDetector, PlacesItsGraphOnTheEyes) {
  const vcf_PrecisionDetector detector = SampleDetector();
  const float x = 40, y = 30, scale = 2;
  vde_DetInfoArr detections;
  detector.process(ToColour(FacePicture(x, y, scale)), ets_IntRect(), detections);
  ASSERT_GT(detections[0].actE, 0);
  egp_SpatialGraph graph;
  ASSERT_TRUE(detector.createGraph(detections[0], graph));
  ASSERT_EQ(graph.nodeCount(), 2);
  EXPECT_NEAR(graph.node(0).posE.x, x + 7 * scale, 3);
  EXPECT_NEAR(graph.node(0).posE.y, y + 9 * scale, 3);
  EXPECT_NEAR(graph.node(1).posE.x, x + 17 * scale, 3);
}

TEST(PrecisionDetector, SearchesOnlyTheRegionAndSkipsExcludedOnes) {
  vcf_PrecisionDetector detector = SampleDetector();
  const eim_SegmLCByteImage picture = ToColour(FacePicture(90, 60, 2));
  vde_DetInfoArr detections;
  detector.process(picture, ets_IntRect(0, 0, 80, 140), detections);
  EXPECT_TRUE(Faces(detections).empty());
  detector.process(picture, ets_IntRect(80, 50, 160, 140), detections);
  EXPECT_EQ(Faces(detections).size(), 1u);

  ASSERT_TRUE(detector.addExcludedRegion(ets_IntRect(100, 70, 120, 90)));
  detector.process(picture, ets_IntRect(), detections);
  EXPECT_TRUE(Faces(detections).empty());
  ASSERT_TRUE(detector.clearExcludedRegions());
  detector.process(picture, ets_IntRect(), detections);
  EXPECT_EQ(Faces(detections).size(), 1u);
}

TEST(PrecisionDetector, ReadsSubsampledChromaAtItsOwnResolution) {
  const vcf_PrecisionDetector detector = SampleDetector();
  eim_SegmLCByteImage half = ToColour(FacePicture(40, 30, 2));
  half.log2SizeRatio(1, eim_UV_SAMPLE_FAST);
  ASSERT_LT(half.uvImage().width(), half.width());
  vde_DetInfoArr detections;
  detector.process(half, ets_IntRect(), detections);
  EXPECT_EQ(Faces(detections).size(), 1u);
}

TEST(PrecisionDetector, ReportsNoWindowOfAnEarlierPicture) {
  const vcf_PrecisionDetector detector = SampleDetector();
  vde_DetInfoArr detections;
  detector.process(ToColour(FacePicture(30, 30, 2, FaceDrawing::kBlankOval)), ets_IntRect(),
                   detections);
  ASSERT_NE(detections[0].ulsE.z, 0);
  // Too small for one window: nothing is evaluated.
  detector.process(ToColour(GreyImage(10, 10, 90)), ets_IntRect(), detections);
  ASSERT_EQ(detections.size(), 1);
  EXPECT_EQ(detections[0].actE, -1);
  EXPECT_EQ(detections[0].ulsE.z, 0);
}

TEST(PrecisionDetector, SensitivityAndMaxObjectsBoundTheResult) {
  vcf_PrecisionDetector detector = SampleDetector();
  GreyImage grey(200, 100, 90);
  for (float x : {10.0f, 75.0f, 140.0f}) samples::DrawFace(grey, x, 20, 2);
  const eim_SegmLCByteImage picture = ToColour(grey);
  vde_DetInfoArr detections;
  detector.process(picture, ets_IntRect(), detections);
  EXPECT_EQ(Faces(detections).size(), 3u);
  ASSERT_TRUE(detector.setMaxObjects(2));
  detector.process(picture, ets_IntRect(), detections);
  EXPECT_EQ(Faces(detections).size(), 2u);

  // A negative sensitivity asks more hits of a group; far more than a face has drops them all.
  ASSERT_TRUE(detector.setMaxObjects(-1));
  ASSERT_TRUE(detector.setSensitivity(-1000));
  detector.process(picture, ets_IntRect(), detections);
  EXPECT_TRUE(Faces(detections).empty());
}

TEST(PrecisionDetector, RefusesGreyPicturesAndScansThatWouldNotAdvance) {
  vcf_PrecisionDetector detector = SampleDetector();
  vde_DetInfoArr detections;
  eim_ByteImage grey(64, 64);
  EXPECT_TOOLKIT_ERROR(detector.process(grey, ets_IntRect(), detections),
                       "Color image required.\nInput image (eim_ByteImage)");

  const eim_SegmLCByteImage picture = ToColour(FacePicture(40, 30, 2));
  vcf_PrecisionDetector repeating = detector;
  repeating.scaleStepE = 1;
  EXPECT_TOOLKIT_ERROR(repeating.process(picture, ets_IntRect(), detections), "does not advance");

  // One scale needs no step: faces of eye distance 20 are found at scale 2.
  vcf_PrecisionDetector single = repeating;
  single.setRange(20, 20);
  single.process(picture, ets_IntRect(), detections);
  ASSERT_EQ(Faces(detections).size(), 1u);
  EXPECT_FLOAT_EQ(Faces(detections)[0].ulsE.z, 2);

  vcf_PrecisionDetector still = detector;
  vcf_Specs specs = still.mainChannelsE.feature(0).specs();
  specs.transDevE = 0;
  const_cast<vcf_Feature&>(still.preChannelsE.feature(0)).specs(specs);
  still.setRange(21, 21);  // a change forces preparation
  EXPECT_TOOLKIT_ERROR(still.process(picture, ets_IntRect(), detections),
                       "window step 0 does not advance");
}

TEST(PrecisionDetector, RefusesModelsThatDoNotFitTogether) {
  const std::string text = samples::SampleColourDetectorText();
  const auto replaced = [&text](const std::string& from, const std::string& to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {replaced("rej thr arr =    ebs_FloatArr size = 2 ( 128, 384 )",
                "rej thr arr =    ebs_FloatArr size = 1 ( 128 )"),
       "one entry per stage"},
      {replaced("stage size arr = ebs_ShortArr size = 2 ( 1, 1 )",
                "stage size arr = ebs_ShortArr size = 2 ( 1, -1 )"),
       "negative stage size"},
      {replaced("active stages =  2", "active stages =  3"), "active stages exceed"},
      {replaced("shape = 0 color = 0", "shape = 19 color = 0"), "invalid type"},
      {replaced("shape = 0 color = 0", "shape = 0 color = 4"), "invalid type"},
      {replaced("x = 10 y = 7", "x = 20 y = 7"), "Integrity test failed"},
      {replaced("split size =            200", "split size =            0"),
       "split size must be positive"},
      {replaced("border width =          0", "border width =          2000000000"),
       "border out of range"},
  };
  for (const auto& c : cases) {
    EXPECT_TOOLKIT_ERROR(Parse<vcf_PrecisionDetector>(c.text), c.error);
  }

  vcf_PrecisionDetector mismatch = Parse<vcf_PrecisionDetector>(text);
  mismatch.patchSizeE = vcf_PatchSize(20, 20);
  vde_DetInfoArr detections;
  const eim_SegmLCByteImage picture = ToColour(FacePicture(40, 30, 2));
  // Every call refuses it: none scans windows smaller than the features read.
  for (int32_t call = 0; call < 2; ++call) {
    EXPECT_TOOLKIT_ERROR(mismatch.process(picture, ets_IntRect(), detections),
                         "patch size mismatch");
  }
}

// A 600 x 600 quad feature with one atom at (x, y).
vcf_QuadFeature WideQuad(uint8_t x, uint8_t y) {
  vcf_QuadFeature feature;
  feature.patchWidthE = feature.patchHeightE = 600;
  vcf_QuadData atom;
  atom.x = x;
  atom.y = y;
  atom.w = atom.h = 2;
  feature.atomsE.push_back(atom);
  feature.stageSizeArrE.append(1);
  feature.rejThrArrE.append(0);
  feature.activeStagesE = 1;
  feature.specsE.rollDevE = 20;
  return feature;
}

// A window of 600 pixels a side is scanned by main channels, but every call refuses what would
// wrap: screening it by its variance, or turning an atom to a corner beyond its byte.
TEST(PrecisionDetector, RefusesWhatAWideWindowCannotDoOnEveryCall) {
  const eim_SegmLCByteImage picture = ToColour(FacePicture(40, 30, 2));
  vde_DetInfoArr detections;

  vcf_PrecisionDetector plain;
  plain.patchSizeE = vcf_PatchSize(600, 600);
  plain.mainChannelsE.append(WideQuad(10, 20));
  EXPECT_EQ(plain.process(picture, ets_IntRect(), detections), 1);  // the picture is too small

  vcf_PrecisionDetector screened = plain;
  screened.preChannelsE.append(WideQuad(10, 20));
  vcf_PrecisionDetector turned = plain;
  turned.maxRollE = 180;
  for (int32_t call = 0; call < 2; ++call) {
    EXPECT_TOOLKIT_ERROR(screened.process(picture, ets_IntRect(), detections),
                         "patch size too large for screening");
    EXPECT_TOOLKIT_ERROR(turned.process(picture, ets_IntRect(), detections),
                         "an atom would move to a corner beyond 255");
  }
}

// The largest scale is the one at which the window less its border fits the picture: a border
// below 0 widens the window. Taken in full, a window at the end of int32 leaves no scale to scan;
// wrapped, it left a small window that fits. A border set beyond what reading takes is refused on
// either side, as the search area that it adds would leave 32 bits.
TEST(PrecisionDetector, TakesTheWindowLessItsBorderInFull) {
  const eim_SegmLCByteImage picture = ToColour(FacePicture(23.5f, 17, 2));
  for (const auto& [border, faces] : {std::pair(0, 1), {-4096, 0}}) {
    vcf_PrecisionDetector detector = SampleDetector();
    detector.borderWidthE = detector.borderHeightE = border;
    vde_DetInfoArr detections;
    detector.process(picture, ets_IntRect(), detections);
    EXPECT_EQ(Faces(detections).size(), faces) << border;
  }
  for (const int32_t border : {-(1 << 30), 4097, 1 << 30}) {
    vcf_PrecisionDetector detector = SampleDetector();
    detector.borderHeightE = border;
    vde_DetInfoArr detections;
    for (int32_t call = 0; call < 2; ++call) {
      EXPECT_TOOLKIT_ERROR(detector.process(picture, ets_IntRect(), detections),
                           "border out of range")
          << border;
    }
  }
  for (const auto& [width, height] : {std::pair(INT32_MAX, 600), {600, INT32_MAX}}) {
    vcf_QuadFeature feature = WideQuad(10, 20);
    feature.patchWidthE = width;
    feature.patchHeightE = height;
    vcf_PrecisionDetector detector;
    detector.patchSizeE = vcf_PatchSize(width, height);
    detector.mainChannelsE.append(feature);
    vde_DetInfoArr detections;
    detector.process(picture, ets_IntRect(), detections);
    EXPECT_TRUE(Faces(detections).empty()) << width << " x " << height;
  }
}

// The window, split size and border are read afresh by every scan, so one set after a first call
// is refused as one set before it: a window smaller than the features would read past the tile,
// a split size of 0 would tile without end, and a far border would leave 32 bits.
TEST(PrecisionDetector, RefusesSettingsChangedAfterAFirstCall) {
  const eim_SegmLCByteImage picture = ToColour(FacePicture(23.5f, 17, 2));
  vcf_PrecisionDetector changed = SampleDetector();
  changed.patchSizeE = vcf_PatchSize(8, 8);
  changed.splitSizeE = 0;
  changed.borderWidthE = 1 << 30;
  changed.borderHeightE = -4097;
  using Detector = vcf_PrecisionDetector;
  const struct {
    // Sets one field to its value in `from`.
    std::function<void(Detector&, const Detector& from)> change;
    const char* error;
  } cases[] = {
      {[](Detector& d, const Detector& from) { d.patchSizeE = from.patchSizeE; },
       "patch size mismatch"},
      {[](Detector& d, const Detector& from) { d.splitSizeE = from.splitSizeE; },
       "split size must be positive"},
      {[](Detector& d, const Detector& from) { d.borderWidthE = from.borderWidthE; },
       "border out of range"},
      {[](Detector& d, const Detector& from) { d.borderHeightE = from.borderHeightE; },
       "border out of range"},
  };
  for (const auto& c : cases) {
    vcf_PrecisionDetector detector = SampleDetector();
    vde_DetInfoArr detections;
    detector.process(picture, ets_IntRect(), detections);
    ASSERT_EQ(Faces(detections).size(), 1u);
    c.change(detector, changed);
    for (int32_t call = 0; call < 2; ++call) {
      EXPECT_TOOLKIT_ERROR(detector.process(picture, ets_IntRect(), detections), c.error);
    }
    // Set back, the next call scans again.
    c.change(detector, SampleDetector());
    detector.process(picture, ets_IntRect(), detections);
    EXPECT_EQ(Faces(detections).size(), 1u) << c.error;
  }
}

TEST(PrecisionDetector, AveragesAGroupOverItsInliers) {
  vcf_PrecisionDetector detector;
  detector.patchSizeE = vcf_PatchSize(24, 24);
  detector.outlierRollDevE = 30;
  detector.outlierLogScaleDevE = 0.5f;
  detector.outlierCenterDevE = 0.5f;  // window widths: 24 pixels at scale 2
  const auto group = [](float leaderAct, float otherAct, float outlierAct) {
    vde_DetInfoArr candidates;
    // The leader and an inlier whose roll lies 20 degrees on across 180.
    candidates.append(vde_DetInfo(ets_Float3DVec(100, 100, 2), leaderAct, 10, 0, 170, 1, 1));
    candidates.append(vde_DetInfo(ets_Float3DVec(104, 100, 2), otherAct, 2, 40, -170, 1, 1));
    // Outliers: four times the scale, a centre 40 pixels away, a roll 70 degrees off.
    candidates.append(vde_DetInfo(ets_Float3DVec(100, 100, 8), outlierAct, 0, 0, 170, 0, 1));
    candidates.append(vde_DetInfo(ets_Float3DVec(140, 100, 2), outlierAct, 0, 0, 170, 0, 1));
    candidates.append(vde_DetInfo(ets_Float3DVec(100, 100, 2), outlierAct, 0, 0, 100, 0, 1));
    return candidates;
  };
  // The group is listed after another one's member.
  const ebs_IntArr indices{4, 0, 1, 2, 3, 4};
  const vde_DetInfoArr weighted = group(3, 1, 2);
  const vde_DetInfo face = detector.weightedAverage(weighted, indices, 1, 5);
  EXPECT_FLOAT_EQ(face.ulsE.x, (3 * 124 + 128) / 4.0f - 24);
  EXPECT_FLOAT_EQ(face.ulsE.y, 100);
  EXPECT_FLOAT_EQ(face.ulsE.z, 2);
  EXPECT_FLOAT_EQ(face.rollE, 175);
  EXPECT_FLOAT_EQ(face.tiltE, 8);
  EXPECT_FLOAT_EQ(face.panE, 10);
  EXPECT_FLOAT_EQ(face.actE, 4);
  EXPECT_EQ(face.hitE, 2);
  EXPECT_EQ(face.gdxE, 1);  // the outliers' part 0 does not count

  // Windows without any margin weigh alike instead of placing the face at the origin.
  const vde_DetInfo flat = detector.weightedAverage(group(0, 0, 0), indices, 1, 5);
  EXPECT_FLOAT_EQ(flat.ulsE.x, 102);
  EXPECT_FLOAT_EQ(flat.ulsE.y, 100);
  EXPECT_FLOAT_EQ(flat.ulsE.z, 2);
  EXPECT_FLOAT_EQ(std::fabs(flat.rollE), 180);
  EXPECT_FLOAT_EQ(flat.actE, 0);

  EXPECT_TOOLKIT_ERROR(detector.weightedAverage(weighted, indices, 2, 5),
                       "offset + size out of range");
}

}  // namespace
}  // namespace pictor
