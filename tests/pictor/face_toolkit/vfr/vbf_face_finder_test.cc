#include "pictor/face_toolkit/vfr/vbf_face_finder.h"

#include <gtest/gtest.h>

#include <vector>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/epi/image_input.h"
#include "pictor/face_toolkit/vfr/rotate_image.h"
#include "tests/pictor/face_toolkit/vbf/pattern_detector.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Finds the windows it is given, 24 x 24 at scale 1, with their activations.
class GivenBitDetector : public vbf_Detector {
  EBS_CLASS(GivenBitDetector, vbf_Detector);

 public:
  GivenBitDetector() {
    graphE.appendNode(0, {7, 9, 0});
    graphE.appendNode(1, {17, 9, 0});
  }

  int32_t patchWidth() const override { return 24; }
  int32_t patchHeight() const override { return 24; }
  const egp_SpatialGraph& refGraph() const override { return graphE; }
  void setRange(float, float) override {}
  using vbf_Detector::process;
  int32_t process(const eim_ByteImage&, ets_Float3DVecArr& uls,
                  ebs_FloatArr& activities) const override {
    uls = ulsE;
    activities = activitiesE;
    return activities.size();
  }

  ets_Float3DVecArr ulsE;
  ebs_FloatArr activitiesE;
  egp_SpatialGraph graphE;
};

EBS_DEFINE_UNLISTED_CLASS(GivenBitDetector);
void GivenBitDetector::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::ulsE);
  s.copied(&Self::activitiesE);
  s.copied(&Self::graphE);
}

namespace {

using namespace test_support;
using samples::GreyImage;
using vbf_testing::ToImage;

vfr_VbfFaceFinder Finder() {
  vfr_VbfFaceFinder finder;
  finder.detectorE = vbf_testing::PatternDetector();
  return Parse<vfr_VbfFaceFinder>(TextOf(finder));
}

struct Face {
  bool approved;
  float confidence;
  ets_FloatRect box;
  ets_Float3DVec leftEye, rightEye;
};

// The approved faces that the finder hands out for the picture, or the one unapproved face that
// it hands out when it finds none.
std::vector<Face> FacesOf(const vfr_VbfFaceFinder& finder, const eim_ByteImage& picture) {
  epi_CommonDCR carrier;
  picture >> carrier;
  finder.in(carrier);
  std::vector<Face> faces;
  for (int i = 0; i < 20; ++i) {
    const epi_CommonDCR result = finder.out();
    if (!result.approved() && (!faces.empty() || !result.contains(epi_TOOLKIT_GRAPH))) break;
    const auto& graph = result.spatialGraph(epi_TOOLKIT_GRAPH);
    faces.push_back({result.approved(), result.confidence(), result.boundingBox(),
                     graph.findNode(0)->posE, graph.findNode(1)->posE});
    if (!result.approved()) break;
  }
  return faces;
}

GreyImage TwoFaces() {
  GreyImage grey(200, 120, 90);
  samples::DrawFace(grey, 20, 30, 1.5f);
  samples::DrawFace(grey, 110, 20, 3.0f);
  samples::AddNoise(grey, 3, 3);
  return grey;
}

TEST(VbfFaceFinder, HandsOutTheFacesBestFirstWithBoxAndGraph) {
  const std::vector<Face> faces = FacesOf(Finder(), ToImage(TwoFaces()));
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_TRUE(faces[0].approved && faces[1].approved);
  EXPECT_GE(faces[0].confidence, faces[1].confidence);
  EXPECT_GT(faces[1].confidence, 0.5f);
  for (const Face& face : faces) {
    // The eyes lie at (7, 9) and (17, 9) of the drawn window.
    const bool small = face.box.x1() < 100;
    const float scale = small ? 1.5f : 3.0f;
    const float x = small ? 20 : 110, y = small ? 30 : 20;
    EXPECT_NEAR(face.leftEye.x, x + 7 * scale, 2 * scale);
    EXPECT_NEAR(face.leftEye.y, y + 9 * scale, 2 * scale);
    EXPECT_NEAR(face.rightEye.x, x + 17 * scale, 2 * scale);
    EXPECT_NEAR(face.box.x2() - face.box.x1(), 24 * scale, 0.25f * 24 * scale);
  }
}

TEST(VbfFaceFinder, APictureWithoutFacesGivesOneUnapprovedFace) {
  const std::vector<Face> faces = FacesOf(Finder(), ToImage(GreyImage(120, 100, 90)));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_FALSE(faces[0].approved);
  EXPECT_LE(faces[0].confidence, 0.5f);
}

TEST(VbfFaceFinder, FindsATurnedFaceByTurningThePicture) {
  GreyImage upright(140, 140, 90);
  samples::DrawFace(upright, 40, 40, 2.0f);
  eim_ByteImage turned;
  vfr_rotateImage(ToImage(upright), turned, static_cast<float>(30 * M_PI / 180));

  vfr_VbfFaceFinder finder = Finder();
  EXPECT_EQ(FacesOf(finder, turned).size(), 1u);
  EXPECT_FALSE(FacesOf(finder, turned)[0].approved);
  const float stepRange[2] = {15, 30};
  finder.execute("set roll step range", stepRange);
  EXPECT_EQ(finder.slantStepsE, 5);
  const std::vector<Face> faces = FacesOf(finder, turned);
  ASSERT_GE(faces.size(), 1u);
  EXPECT_TRUE(faces[0].approved);
  // The eyes come back turned with the picture: the line between them leans by the roll.
  const float dx = faces[0].rightEye.x - faces[0].leftEye.x;
  const float dy = faces[0].rightEye.y - faces[0].leftEye.y;
  EXPECT_NEAR(std::fabs(std::atan2(dy, dx)) * 180 / M_PI, 30, 5);
}

// Equal activations come out in the order that the toolkit's heap sort leaves them in, and the
// box is stored as a float rectangle.
TEST(VbfFaceFinder, OrdersEqualActivationsAsTheHeapSortDoes) {
  GivenBitDetector given;
  for (const float activity : {0.5f, 0.5f, 0.5f, 0.2f, 0.5f, 0.9f, 0.5f}) {
    given.ulsE.append(ets_Float3DVec(static_cast<float>(30 * given.ulsE.size()), 0, 1));
    given.activitiesE.append(activity);
  }
  vfr_VbfFaceFinder finder;
  finder.detectorE = given;
  epi_CommonDCR carrier;
  ToImage(GreyImage(240, 40, 90)) >> carrier;
  finder.in(carrier);
  std::vector<int> order;
  for (epi_CommonDCR face = finder.out(); face.approved(); face = finder.out()) {
    ASSERT_NE(ebs_cast<ets_FloatRect>(&face.item(epi_TOOLKIT_BOUNDING_BOX)), nullptr);
    order.push_back(static_cast<int>(face.boundingBox().x1()) / 30);
  }
  EXPECT_EQ(order, (std::vector<int>{5, 2, 1, 4, 0, 6, 3}));
}

TEST(VbfFaceFinder, TakesRangeAndRollCommandsOnly) {
  vfr_VbfFaceFinder finder = Finder();
  EXPECT_TRUE(finder.canExecute("set range"));
  EXPECT_FALSE(finder.canExecute("set region"));
  EXPECT_FALSE(finder.canExecute("set sensitivity"));
  const float roll = 30;
  EXPECT_TOOLKIT_ERROR(finder.execute("set roll", &roll), "slantStepAngleDegE == 0");
  const float range[2] = {200, 100};
  finder.execute("set range", range);

  vfr_VbfFaceFinder wrong;
  wrong.detectorE = egp_SpatialGraph();
  epi_CommonDCR carrier;
  ToImage(GreyImage(40, 40, 0)) >> carrier;
  EXPECT_TOOLKIT_ERROR(wrong.in(carrier), "must inherit vbf_Detector");
}

}  // namespace
}  // namespace pictor
