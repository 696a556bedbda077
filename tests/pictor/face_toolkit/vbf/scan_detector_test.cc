#include "pictor/face_toolkit/vbf/scan_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vbf/feature.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/pictor/face_toolkit/vbf/pattern_detector.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// A feature of one activity everywhere.
class ConstantBitFeature : public vbf_Feature {
  EBS_CLASS(ConstantBitFeature, vbf_Feature);

 public:
  ConstantBitFeature() = default;
  explicit ConstantBitFeature(float activity) : activityE(activity) {}

  int32_t patchWidth() const override { return 24; }
  int32_t patchHeight() const override { return 24; }
  float activity(const uint32_t*) const override { return activityE; }

  float activityE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(ConstantBitFeature);

void ConstantBitFeature::describe(ebs_Schema<Self>& s) { s.copied(&Self::activityE); }

namespace {

using namespace test_support;
using samples::FaceDrawing;
using samples::GreyImage;
using vbf_testing::PatternDetector;
using vbf_testing::Picture;
using vbf_testing::ToImage;

struct Found {
  ets_Float3DVecArr uls;
  ebs_FloatArr activities;
  int32_t faces() const {
    return static_cast<int32_t>(
        std::count_if(activities.begin(), activities.end(), [](float a) { return a > 0; }));
  }
};

Found Scan(const vbf_ScanDetector& detector, const GreyImage& picture) {
  Found found;
  detector.process(ToImage(picture), found.uls, found.activities);
  return found;
}

TEST(BitScanDetector, FindsEachDrawnFaceOnceAtItsPlaceAndSize) {
  const vbf_ScanDetector detector = PatternDetector();
  EXPECT_EQ(detector.patchWidth(), 24);
  for (float scale : {1.0f, 1.5f, 2.0f, 3.0f}) {
    SCOPED_TRACE(scale);
    const float x = 23.5f, y = 17;
    const Found found = Scan(detector, Picture(x, y, scale));
    ASSERT_EQ(found.faces(), 1);
    const ets_Float3DVec& face = found.uls[0];
    const float size = 24 * face.z;
    EXPECT_NEAR(face.x + size / 2, x + 12 * scale, 2 * scale);
    EXPECT_NEAR(face.y + size / 2, y + 12 * scale, 2 * scale);
    EXPECT_NEAR(face.z, scale, 0.2f * scale);
  }
}

TEST(BitScanDetector, RejectsBlankOvalsAndEmptyPictures) {
  const vbf_ScanDetector detector = PatternDetector();
  for (const GreyImage& picture : {Picture(30, 20, 1.5f, FaceDrawing::kBlankOval),
                                   GreyImage(160, 140, 90), Picture(-500, -500, 1)}) {
    const Found found = Scan(detector, picture);
    ASSERT_EQ(found.activities.size(), 1);
    EXPECT_LE(found.activities[0], 0);
  }
}

TEST(BitScanDetector, ReportsNothingButTheFallbackForAnImageTooSmallForTheWindow) {
  vbf_ScanDetector detector = PatternDetector();
  const Found found = Scan(detector, GreyImage(20, 12, 90));
  ASSERT_EQ(found.activities.size(), 1);
  EXPECT_EQ(found.activities[0], -1.0f);
  EXPECT_EQ(found.uls[0], ets_Float3DVec(0, 0, 0));
}

TEST(BitScanDetector, FindsTwoFacesAndVerifiesThemAgain) {
  const vbf_ScanDetector detector = PatternDetector();
  GreyImage picture(200, 120, 90);
  samples::DrawFace(picture, 10, 20, 1.5f);
  samples::DrawFace(picture, 120, 30, 2.0f);
  samples::AddNoise(picture, 3, 5);
  const Found found = Scan(detector, picture);
  ASSERT_EQ(found.faces(), 2);

  // Candidates sorted by scale come back; a window far off is dropped.
  ets_Float3DVecArr candidates = found.uls;
  std::sort(candidates.begin(), candidates.end(),
            [](const ets_Float3DVec& a, const ets_Float3DVec& b) { return a.z < b.z; });
  ets_Float3DVecArr verified;
  ebs_FloatArr activities;
  detector.process(ToImage(picture), candidates, verified, activities);
  EXPECT_EQ(std::count_if(activities.begin(), activities.end(), [](float a) { return a > 0; }), 2);

  // Verifying the larger face alone does not move the first scale of the next full search past
  // the smaller one.
  ets_Float3DVecArr larger;
  larger.append(candidates[candidates.size() - 1]);
  ASSERT_GT(larger[0].z, candidates[0].z + 0.2f);
  detector.process(ToImage(picture), larger, verified, activities);
  EXPECT_EQ(Scan(detector, picture).faces(), 2);

  // Windows beyond the largest scale the picture allows are skipped, also when they all are.
  ets_Float3DVecArr beyond;
  beyond.append(ets_Float3DVec(0, 0, 30));
  EXPECT_EQ(detector.process(ToImage(picture), beyond, verified, activities), 1);
  EXPECT_EQ(activities[0], -1.0f);
  EXPECT_EQ(verified[0], ets_Float3DVec(0, 0, 0));
  ets_Float3DVecArr then = candidates;
  then.append(ets_Float3DVec(0, 0, 30));
  detector.process(ToImage(picture), then, verified, activities);
  EXPECT_EQ(std::count_if(activities.begin(), activities.end(), [](float a) { return a > 0; }), 2);
  beyond.append(ets_Float3DVec(0, 0, 2));
  EXPECT_TOOLKIT_ERROR(detector.process(ToImage(picture), beyond, verified, activities),
                       "Scales in inUlsArrA are not sorted in ascending order");

  std::reverse(candidates.begin(), candidates.end());
  EXPECT_TOOLKIT_ERROR(detector.process(ToImage(picture), candidates, verified, activities),
                       "Scales in inUlsArrA are not sorted in ascending order");
}

TEST(BitScanDetector, ACoarsePreScanFindsTheSameFace) {
  vbf_ScanDetector detector = PatternDetector();
  detector.preScanStrideE = 3;
  detector.preScanLevelE = 1;
  const Found found = Scan(detector, Picture(23.5f, 17, 1.5f));
  ASSERT_EQ(found.faces(), 1);
  EXPECT_NEAR(found.uls[0].x + 18, 23.5f + 18, 3);
}

TEST(BitScanDetector, RefinedCoarseHitsGoOnToTheLaterFeatures) {
  // The first feature passes its first stage everywhere and fails its second: the coarse pass
  // hits everywhere, the full feature rejects every refined window (-0.5).
  vbf_Cascade first;
  first.featureArrE.append(ebs_ObjectRef(ConstantBitFeature(1)));
  first.featureArrE.append(ebs_ObjectRef(ConstantBitFeature(0)));
  first.thrArrE = ebs_FloatArr{0, 1};
  // The settings are copied into fresh detectors, whose lists are built at their first scan.
  vbf_ScanDetector settings = PatternDetector();
  settings.preScanStrideE = 3;
  settings.preScanLevelE = 1;
  settings.overlapThrE = 1;
  settings.featureE = first;
  // Alone it reports no face: the refined windows keep their activity of -0.5 (a positive
  // fallback of the coarse pass's 0.5 would be one).
  vbf_ScanDetector alone;
  alone = settings;
  Found found = Scan(alone, GreyImage(60, 50, 90));
  EXPECT_EQ(found.faces(), 0);
  ASSERT_GT(found.activities.size(), 0);
  EXPECT_EQ(found.activities[0], -0.5f);

  // A second feature judges the refined windows: (1 - 0.5) / 2 each.
  ebs_ObjectArr features;
  features.append(ebs_ObjectRef(first));
  features.append(ebs_ObjectRef(ConstantBitFeature(1)));
  ebs_ObjectArr bits;
  bits.append(ebs_ObjectRef(settings.bitParamE.object<vbf_BitParam>()));
  bits.append(ebs_ObjectRef(settings.bitParamE.object<vbf_BitParam>()));
  settings.featureE = features;
  settings.bitParamE = bits;
  vbf_ScanDetector judged;
  judged = settings;
  found = Scan(judged, GreyImage(60, 50, 90));
  ASSERT_GT(found.faces(), 0);
  EXPECT_EQ(found.activities[0], 0.25f);
}

TEST(BitScanDetector, RefusesModelsThatDoNotFit) {
  vbf_ScanDetector detector = PatternDetector();
  detector.scaleStepE = 1.0f;
  EXPECT_TOOLKIT_ERROR(Scan(detector, Picture(20, 20, 1)), "does not enlarge the scale");

  detector = PatternDetector();
  detector.patchHeightE = 40;
  detector.patchWidthE = 40;
  EXPECT_TOOLKIT_ERROR(Scan(detector, Picture(20, 20, 1)),
                       "void vbf_Scanner::init( const eim_ByteImage& imageA, const vbf_BitParam& "
                       "bitParamA ) const:\nthe window of 40 x 40 does not fit the column words");

  detector = PatternDetector();
  ebs_ObjectArr features;
  features.append(detector.featureE);
  features.append(detector.featureE);
  detector.featureE = features;
  EXPECT_TOOLKIT_ERROR(Scan(detector, Picture(20, 20, 1)), "as many bit parameters");
}

TEST(BitScanDetector, RangeFollowsTheReferenceGraph) {
  vbf_ScanDetector detector = PatternDetector();
  // The eyes are 10 apart: faces of 15 to 20 pixels are scanned at scales 1.5 to 2.
  detector.setRange(15, 20);
  EXPECT_EQ(Scan(detector, Picture(23.5f, 17, 1)).faces(), 0);
  EXPECT_EQ(Scan(detector, Picture(23.5f, 17, 1.8f)).faces(), 1);
  detector.refId2E = 7;
  EXPECT_TOOLKIT_ERROR(detector.setRange(15, 20),
                       "Could not determine reference distance in reference graph");
}

// The library makes every concrete class of its table by id, names the abstract rows and refuses
// ids beyond the table with the id; starting it twice registers it once.
TEST(BitFeatureLibrary, CreatesItsConcreteClassesOnly) {
  vbf_initLib();
  vbf_initLib();
  constexpr uint32_t kFirst = 0x416000;
  const std::vector<uint32_t> abstract = {0, 2, 5, 36};
  for (uint32_t n = 0; n < 40; ++n) {
    SCOPED_TRACE(n);
    if (std::find(abstract.begin(), abstract.end(), n) != abstract.end()) continue;
    const std::unique_ptr<ebs_Object> created(vbf_create(kFirst + n));
    EXPECT_EQ(created->classId().id(), kFirst + n);
  }
  for (const char* name : {"vbf_NoClass", "vbf_Feature", "vbf_Detector", "vbf_LocalDetector"}) {
    EXPECT_TOOLKIT_ERROR(vbf_create(ebs_classId(name).id()),
                         std::string("ebs_Object* vbf_create( uint32 classIdA ): creation of "
                                     "class '") +
                             name + "' is disabled or not implemented");
  }
  EXPECT_EQ(ebs_classId("vbf_L04Tld2x4Ftr").id(), kFirst + 39);
  EXPECT_TOOLKIT_ERROR(vbf_create(kFirst + 40),
                       "ebs_Object* vbf_create( uint32 classIdA ): cannot create class of type "
                       "number '4284456' class is not registred");
}

}  // namespace
}  // namespace pictor
