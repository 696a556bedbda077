#include "pictor/faces/face_detection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pictor/face_toolkit/vfr/multi_pose_detector.h"
#include "pictor/face_toolkit/vpf/pyramid_sat_detector.h"
#include "pictor/faces/face_detection_core.h"
#include "pictor/image/buffer_util.h"
#include "platform/android/host_log.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

FaceModuleData SampleModules() {
  const std::string finder = samples::SampleFaceFinderText();
  FaceModuleData modules;
  modules.finder.assign(finder.begin(), finder.end());
  return modules;
}

// A grey picture with drawn faces, as interleaved bytes of `channels` per pixel.
struct Picture {
  int width, height, channels;
  std::vector<uint8_t> bytes;

  buffer_t buffer() const {
    return MakeBufferT(bytes.data(), {width, height, channels}, {2, 0, 1});
  }
};

struct DrawnFace {
  float x, y, scale;
};

Picture Drawn(int width, int height, int channels, std::initializer_list<DrawnFace> faces) {
  samples::GreyImage grey(width, height, 90);
  for (const DrawnFace& face : faces) samples::DrawFace(grey, face.x, face.y, face.scale);
  samples::AddNoise(grey, 10, 11);
  Picture picture{width, height, channels, {}};
  for (uint8_t value : grey.pixels) {
    for (int c = 0; c < channels; ++c) picture.bytes.push_back(c == 3 ? 255 : value);
  }
  return picture;
}

TEST(FaceDetector, FindsADrawnFaceWithItsBoxPoseAndPictureSize) {
  const Picture picture = Drawn(160, 120, 3, {{40, 30, 2.5f}});
  FaceDetector detector;
  detector.Init(SampleModules(), FaceDetectorSettings());
  ASSERT_TRUE(detector.initialized());
  std::vector<CompactFaceParams> faces;
  std::vector<int32_t> track_ids;
  ASSERT_TRUE(detector.Detect(picture.bytes.data(), 160, 120, 0, &faces, &track_ids, nullptr));
  ASSERT_EQ(faces.size(), 1u);
  const CompactFaceParams& face = faces[0];
  const auto& box = face.detection_bounding_box();
  EXPECT_NEAR((box.top_left().x() + box.bottom_right().x()) / 2.0, 40 + 12 * 2.5, 5);
  EXPECT_NEAR((box.top_left().y() + box.bottom_right().y()) / 2.0, 30 + 12 * 2.5, 5);
  EXPECT_NEAR(box.bottom_right().x() - box.top_left().x(), 24 * 2.5, 15);
  EXPECT_GT(face.detection_confidence(), 0.5f);
  EXPECT_EQ(face.roll_angle(), 0);
  EXPECT_TRUE(face.has_pan_angle() && face.has_tilt_angle());
  EXPECT_EQ(face.image_width(), 160);
  EXPECT_EQ(face.image_height(), 120);
  EXPECT_FALSE(face.has_bounding_box());           // no landmarker
  EXPECT_EQ(track_ids, std::vector<int32_t>{-1});  // the finder does not track
}

TEST(FaceDetector, ClampsTheFindersBoxToThePicture) {
  // The face's window reaches 4 pixels past the right and the bottom edge.
  const Picture picture = Drawn(100, 80, 3, {{80, 60, 1}});
  FaceDetectorSettings settings;
  settings.min_face_size = 10;
  FaceDetector detector;
  detector.Init(SampleModules(), settings);
  std::vector<CompactFaceParams> faces;
  ASSERT_TRUE(detector.Detect(picture.bytes.data(), 100, 80, 0, &faces, nullptr, nullptr));
  ASSERT_EQ(faces.size(), 1u);
  const auto& box = faces[0].detection_bounding_box();
  EXPECT_NEAR(box.top_left().x(), 80, 2);
  EXPECT_NEAR(box.top_left().y(), 60, 2);
  EXPECT_EQ(box.bottom_right().x(), 99);
  EXPECT_EQ(box.bottom_right().y(), 79);
}

// The sample finder stands in for a landmarker and a classifier: on a face's carrier it finds
// the face again and gives its graph (two landmarks, the eyes) and its confidence.
TEST(FaceDetector, UsesTheLandmarkerAndClassifiersItIsGiven) {
  FaceModuleData modules = SampleModules();
  modules.landmarker = modules.finder;
  modules.classifiers[7] = modules.finder;  // "female"
  FaceDetectorSettings settings;
  settings.landmarks_3d = true;
  FaceDetector detector;
  detector.Init(modules, settings);
  const Picture picture = Drawn(160, 120, 3, {{40, 30, 2.5f}});
  std::vector<CompactFaceParams> faces;
  ASSERT_TRUE(detector.Detect(picture.bytes.data(), 160, 120, 0, &faces, nullptr, nullptr));
  ASSERT_EQ(faces.size(), 1u);
  const CompactFaceParams& face = faces[0];
  ASSERT_EQ(face.landmarks_size(), 2);
  EXPECT_EQ(face.landmarks(0).type(), CompactFaceParams::Landmark::NODE_0);
  EXPECT_NEAR(face.landmarks(0).position().x(), 40 + 7 * 2.5, 4);
  EXPECT_NEAR(face.landmarks(1).position().x(), 40 + 17 * 2.5, 4);
  EXPECT_TRUE(face.landmarks(0).has_position_3d());
  EXPECT_GT(face.landmark_confidence(), 0.5f);
  // Two landmarks fit no face, so the landmark box is the finder's.
  EXPECT_EQ(face.bounding_box().SerializeAsString(),
            face.detection_bounding_box().SerializeAsString());
  EXPECT_GT(face.female(), 0.5f);
  EXPECT_FALSE(face.has_joy());

  // No confidence is at least NaN, so that threshold takes no landmarks.
  settings.min_landmark_confidence = NAN;
  detector.Init(modules, settings);
  ASSERT_TRUE(detector.Detect(picture.bytes.data(), 160, 120, 0, &faces, nullptr, nullptr));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].landmarks_size(), 0);
  EXPECT_FALSE(faces[0].has_landmark_confidence());
  EXPECT_FALSE(faces[0].has_bounding_box());
}

TEST(FaceDetector, DropsAFaceWhoseTemplateTheConverterRefuses) {
  // The sample finder as converter, looking only at a corner without a face, approves nothing.
  FaceModuleData modules = SampleModules();
  std::string converter = samples::SampleFaceFinderText();
  const std::string whole = "vecMin = ( 0, 0 ) vecMax = ( 0, 0 )";
  converter.replace(converter.find(whole), whole.size(), "vecMin = ( 0, 0 ) vecMax = ( 8, 8 )");
  modules.converter.assign(converter.begin(), converter.end());
  FaceDetector detector;
  detector.Init(modules, FaceDetectorSettings());
  const Picture picture = Drawn(160, 120, 3, {{40, 30, 2.5f}});
  const host::LogCapture log;
  std::vector<CompactFaceParams> faces;
  std::vector<int32_t> track_ids;
  std::vector<FaceDetector::Template> templates;
  ASSERT_TRUE(detector.Detect(picture.bytes.data(), 160, 120, 0, &faces, &track_ids, &templates));
  EXPECT_TRUE(log.Contains("Failed to get template for this face. Skipping face."));
  EXPECT_TRUE(faces.empty());
  EXPECT_TRUE(track_ids.empty());
  EXPECT_TRUE(templates.empty());
}

TEST(FaceDetector, SendsTheFinderARangeWhoseMaximumIsNotBelowItsMinimum) {
  // Eye distances of 20 and 30; a range of 30 to 10 becomes 30 to 30.
  const Picture picture = Drawn(200, 120, 3, {{10, 20, 2}, {100, 20, 3}});
  FaceDetectorSettings settings;
  settings.min_face_size = 30;
  settings.max_face_size = 10;
  FaceDetector detector;
  detector.Init(SampleModules(), settings);
  std::vector<CompactFaceParams> faces;
  ASSERT_TRUE(detector.Detect(picture.bytes.data(), 200, 120, 0, &faces, nullptr, nullptr));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_GT(faces[0].detection_bounding_box().top_left().x(), 90);
}

TEST(FaceDetector, TakesAMultiPoseFinderAsWell) {
  vfr_MultiPoseFaceDetector finder;
  finder.detectorE = test_support::Parse<vpf_PyramidSatDetector>(samples::SamplePoseDetectorText());
  const std::string text = test_support::TextOf(finder);
  FaceModuleData modules;
  modules.finder.assign(text.begin(), text.end());
  FaceDetector detector;
  detector.Init(modules, FaceDetectorSettings());
  ASSERT_TRUE(detector.initialized());

  const Picture picture = Drawn(160, 120, 3, {{40, 30, 2.5f}});
  std::vector<CompactFaceParams> faces;
  ASSERT_TRUE(detector.Detect(picture.bytes.data(), 160, 120, 0, &faces, nullptr, nullptr));
  ASSERT_EQ(faces.size(), 1u);
  const auto& box = faces[0].detection_bounding_box();
  EXPECT_NEAR((box.top_left().x() + box.bottom_right().x()) / 2.0, 40 + 12 * 2.5, 5);
  EXPECT_EQ(faces[0].pan_angle(), 0);
}

TEST(FaceDetector, ReportsWhatItCannotDoAndNeverThrows) {
  const Picture picture = Drawn(60, 60, 3, {});
  std::vector<CompactFaceParams> faces;
  struct Case {
    std::string finder;
    const char* message;
  };
  const std::string sample = samples::SampleFaceFinderText();
  const Case cases[] = {
      {"", "Face detection not possible due to missing face module."},
      {sample.substr(0, sample.size() / 3), "Reading memory buffer"},
      {"vfr_VdeFaceFinder 1.99 garbage", "FaceDetector: vtk_Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const host::LogCapture log;
    FaceModuleData modules;
    modules.finder.assign(c.finder.begin(), c.finder.end());
    FaceDetector detector;
    detector.Init(modules, FaceDetectorSettings());
    EXPECT_FALSE(detector.initialized());
    EXPECT_TRUE(log.Contains(c.message));
    EXPECT_FALSE(detector.Detect(picture.bytes.data(), 60, 60, 0, &faces, nullptr, nullptr));
    EXPECT_TRUE(log.Contains("FaceDetector not initialized. Cannot detect or track faces."));
  }

  const host::LogCapture log;
  FaceDetector detector;
  detector.Init(SampleModules(), FaceDetectorSettings());
  std::vector<FaceDetector::Template> templates;
  EXPECT_FALSE(detector.Detect(picture.bytes.data(), 60, 60, 0, &faces, nullptr, &templates));
  EXPECT_TRUE(log.Contains("Converter module not initialized but templates requested."));
}

// A border wider than both the window and the picture once asked for gigabytes, overflowed the work
// image's width or scanned for seconds; each now fails the picture at once.
TEST(FaceDetector, RefusesAFinderWhoseBorderIsWiderThanItsWindowAndThePicture) {
  const Picture picture = Drawn(60, 60, 3, {{10, 10, 1.5f}});
  const std::string sample = samples::SampleFaceFinderText();
  const std::string stored = "border width =  6\n";
  ASSERT_NE(sample.find(stored), std::string::npos);
  for (const char* width : {"61", "12038", "4063232", "1100000000"}) {
    SCOPED_TRACE(width);
    std::string finder = sample;
    finder.replace(finder.find(stored), stored.size(),
                   "border width =  " + std::string(width) + "\n");
    FaceModuleData modules;
    modules.finder.assign(finder.begin(), finder.end());
    const host::LogCapture log;
    FaceDetector detector;
    detector.Init(modules, FaceDetectorSettings());
    std::vector<CompactFaceParams> faces;
    EXPECT_FALSE(detector.Detect(picture.bytes.data(), 60, 60, 0, &faces, nullptr, nullptr));
    EXPECT_TRUE(log.Contains("is not allowed"));
  }
}

// A finder that turned the picture for each of a billion slant steps once scanned for hours. No
// command sets more than 65535.
TEST(FaceDetector, RefusesAFinderWithMoreSlantStepsThanTheCommandsCanSet) {
  std::string finder = samples::SampleFaceFinderText();
  const std::string stored = "slant steps =           0";
  ASSERT_NE(finder.find(stored), std::string::npos);
  finder.replace(finder.find(stored), stored.size(), "slant steps =           1000000000");
  FaceModuleData modules;
  modules.finder.assign(finder.begin(), finder.end());
  const host::LogCapture log;
  FaceDetector detector;
  detector.Init(modules, FaceDetectorSettings());
  EXPECT_FALSE(detector.initialized());
  EXPECT_TRUE(log.Contains("slant steps 1000000000 exceed 65535"));
}

// The reference face's own points, scaled and moved in the picture plane, fit a face centred at
// the offset whose size is twice the scale, the reference eye distance being 2.
TEST(FaceBoxFromLandmarks, FitsTheReferenceFaceToItsOwnProjection) {
  const struct {
    int32_t id;
    float x, y;
  } reference[] = {{0, -1.0f, -0.9704f},   {1, 1.0f, -0.9704f},    {3, -0.5152f, -1.4235f},
                   {9, 0, 0.1801f},        {12, -0.775f, 1.2143f}, {240, -2.2349f, 0.0892f},
                   {241, 2.2336f, 0.0892f}};
  const float scale = 20, x0 = 100, y0 = 80;
  LandmarkPoints points;
  for (const auto& node : reference)
    points[node.id] = {x0 + scale * node.x, y0 + scale * node.y, 0};
  points[77] = {0, 0, 0};  // not in the reference, so it does not count

  CompactFaceParams::BoundingBox box;
  ASSERT_TRUE(FaceBoxFromLandmarks(points, 2.2f, 1.66f, 1.5f, 1.66f, &box));
  const float size = 2 * scale;
  EXPECT_EQ(box.top_left().x(), std::lround(x0 - 1.5f * size));
  EXPECT_EQ(box.top_left().y(), std::lround(y0 - 2.2f * size));
  EXPECT_EQ(box.bottom_right().x(), std::lround(x0 + 1.66f * size));
  EXPECT_EQ(box.bottom_right().y(), std::lround(y0 + 1.66f * size));

  // Two landmarks are too few, and three that are all on one line fit no face.
  const LandmarkPoints two = {{0, {1, 1, 0}}, {1, {5, 1, 0}}};
  EXPECT_FALSE(FaceBoxFromLandmarks(two, 2.2f, 1.66f, 1.66f, 1.66f, &box));
  const LandmarkPoints line = {{6, {1, 1, 0}}, {9, {1, 5, 0}}, {10, {1, 9, 0}}};
  EXPECT_FALSE(FaceBoxFromLandmarks(line, 2.2f, 1.66f, 1.66f, 1.66f, &box));
}

// Landmarks at twice the reference's x and at its y fit a face of size 3 centred at 0, so a side
// factor f puts the left edge at -3 f. With f just below 2.5 / 3 that edge is -2.49999994, which
// rounds to -2; taken to float first it would become -2.5 and round to -3.
TEST(FaceBoxFromLandmarks, RoundsEachCornerOnceFromItsDouble) {
  const struct {
    int32_t id;
    float x, y;
  } reference[] = {{0, -1.0f, -0.9704f},
                   {1, 1.0f, -0.9704f},
                   {6, 0, -1.0404f},
                   {9, 0, 0.1801f},
                   {10, 0, 0.973f}};
  LandmarkPoints points;
  for (const auto& node : reference) points[node.id] = {2 * node.x, node.y, 0};

  const float left = 0.833333313f;
  ASSERT_LT(3.0 * left, 2.5);
  ASSERT_EQ(static_cast<float>(3.0 * left), 2.5f);
  CompactFaceParams::BoundingBox box;
  ASSERT_TRUE(FaceBoxFromLandmarks(points, 0, 0, left, left, &box));
  EXPECT_EQ(box.top_left().x(), -2);
  EXPECT_EQ(box.bottom_right().x(), 2);
  EXPECT_EQ(box.top_left().y(), 0);
}

TEST(FillInFaceData, DetectsAtTheTargetSizeOfTheLongerSide) {
  struct Case {
    int width, height, target;
    int want_width, want_height;
  };
  const Case cases[] = {
      {400, 300, 80, 80, 60},    {300, 400, 80, 60, 80}, {40, 30, 80, 80, 60},
      {100, 100, 100, 100, 100}, {1000, 1, 100, 100, 1},  // never a side of 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Picture picture = Drawn(c.width, c.height, 4, {});
    EditListFaceData face_data;
    ASSERT_TRUE(FillInFaceData(SampleModules(), picture.buffer(), c.target, FaceDetectorSettings(),
                               &face_data));
    EXPECT_EQ(face_data.image_width(), c.want_width);
    EXPECT_EQ(face_data.image_height(), c.want_height);
    EXPECT_EQ(face_data.compact_faces_size(), 0);
  }
}

TEST(FillInFaceData, FindsTheFacesOfAnRgbaPictureAtTheDetectionSize) {
  const Picture picture = Drawn(320, 240, 4, {{40, 40, 4}, {180, 90, 5}});
  EditListFaceData face_data;
  face_data.set_image_width(7);
  ASSERT_TRUE(
      FillInFaceData(SampleModules(), picture.buffer(), 160, FaceDetectorSettings(), &face_data));
  EXPECT_EQ(face_data.image_width(), 160);
  ASSERT_EQ(face_data.compact_faces_size(), 2);
  for (const CompactFaceParams& face : face_data.compact_faces()) {
    EXPECT_EQ(face.image_width(), 160);
    EXPECT_EQ(face.image_height(), 120);
  }
  // Back at the picture's size the boxes lie on the drawn faces.
  ASSERT_TRUE(ScaleFaces(320, 240, &face_data));
  const auto centre_x = [](const CompactFaceParams& face) {
    const auto& box = face.detection_bounding_box();
    return (box.top_left().x() + box.bottom_right().x()) / 2.0;
  };
  std::vector<double> centres;
  for (const CompactFaceParams& face : face_data.compact_faces()) centres.push_back(centre_x(face));
  std::sort(centres.begin(), centres.end());
  EXPECT_NEAR(centres[0], 40 + 12 * 4, 8);
  EXPECT_NEAR(centres[1], 180 + 12 * 5, 8);
}

TEST(FillInFaceData, FailsWithoutUsableModulesAndLeavesTheFaceDataAlone) {
  const Picture picture = Drawn(60, 40, 4, {});
  struct Case {
    FaceModuleData modules;
    int target;
    const char* message;
  };
  FaceModuleData landmarker_only;
  landmarker_only.landmarker = {'x'};
  FaceModuleData truncated = SampleModules();
  truncated.finder.resize(truncated.finder.size() / 2);
  const Case cases[] = {
      {FaceModuleData(), 60, "FillInFaceData: module_data is not valid."},
      {landmarker_only, 60, "Face detector failed."},
      {truncated, 60, "Face detector failed."},
      {SampleModules(), 0, "FillInFaceData: target_size is invalid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const host::LogCapture log;
    EditListFaceData face_data;
    face_data.set_image_width(7);
    EXPECT_FALSE(
        FillInFaceData(c.modules, picture.buffer(), c.target, FaceDetectorSettings(), &face_data));
    EXPECT_TRUE(log.Contains(c.message));
    EXPECT_EQ(face_data.image_width(), 7);
  }
  const host::LogCapture log;
  buffer_t empty = picture.buffer();
  empty.extent[1] = 0;
  EditListFaceData face_data;
  EXPECT_FALSE(FillInFaceData(SampleModules(), empty, 60, FaceDetectorSettings(), &face_data));
  EXPECT_TRUE(log.Contains("FillInFaceData: image width or height is invalid."));
}

// Picture x that is the model's depth times k puts the face centre at k times the reference
// centre's depth, the float 1.6f: k 1.6 would be 0.0249 smaller, and the corner 0.11 to its left
// would round to the integer below.
TEST(FaceBoxFromLandmarks, LaysTheBoxAboutTheFloatReferenceCentre) {
  const struct {
    int32_t id;
    float y, z;
  } reference[] = {{0, -0.9704f, -0.1984f}, {2, -1.4325f, -0.0306f}, {3, -1.4235f, -0.6225f},
                   {9, 0.1801f, -1.2607f},  {11, 1.5332f, -0.6056f}, {240, 0.0892f, 2.2298f}};
  const double k = 1 << 20;
  LandmarkPoints points;
  for (const auto& node : reference) {
    points[node.id] = {static_cast<float>(k * node.z), node.y, 0};
  }
  // The size is k + 1: the picture's response to the model's depth and to its y.
  const float left = static_cast<float>(0.11 / (k + 1));
  CompactFaceParams::BoundingBox box;
  ASSERT_TRUE(FaceBoxFromLandmarks(points, 0, 0, left, 0, &box));
  const double corner = k * double{1.6f} - left * (k + 1);
  ASSERT_NE(std::lround(corner), std::lround(k * 1.6 - left * (k + 1)));
  EXPECT_EQ(box.top_left().x(), std::lround(corner));
}

}  // namespace
}  // namespace pictor
