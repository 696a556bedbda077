#include "pictor/export/collage/face_detection_threads.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pictor/image/buffer_util.h"
#include "platform/android/host_log.h"
#include "samples/pictor/faces/face_samples.h"

namespace kelvra_editing_collage {
namespace {

// A picture of one drawn face whose window's corner is at (x, y).
std::unique_ptr<CollagePhoto> FacePhoto(int width, int height, float x, float y, float scale) {
  samples::GreyImage grey(width, height, 90);
  samples::DrawFace(grey, x, y, scale);
  samples::AddNoise(grey, 10, static_cast<unsigned>(width));
  auto photo = std::make_unique<CollagePhoto>();
  photo->width = width;
  photo->height = height;
  EXPECT_TRUE(photo->picture.InitFromDimensions(width, height, 4));
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      for (int c = 0; c < 4; ++c) {
        *pictor::ElementAt(photo->picture.buffer(), px, py, c) = c == 3 ? 255 : grey.at(px, py);
      }
    }
  }
  return photo;
}

double CentreX(const kelvra_editing_core::CompactFaceParams& face) {
  const auto& box = face.detection_bounding_box();
  return (box.top_left().x() + box.bottom_right().x()) / 2.0;
}

// Each worker builds its own detector from its own copy of the model, so this runs clean under
// the thread sanitizer.
TEST(FaceDetectionMultiThreads, FindsEachPicturesFacesInItsOwnPixels) {
  const std::string model = samples::SampleFaceFinderText();
  std::vector<std::unique_ptr<CollagePhoto>> owned;
  CollagePhotos photos;
  for (int i = 0; i < 6; ++i) {
    owned.push_back(FacePhoto(200 + 20 * i, 150, 20.0f + 10 * i, 30, 4));
    photos.push_back(owned.back().get());
  }
  FaceDetectionMultiThreads detection;
  ASSERT_TRUE(detection.DetectFaces(model, 200, false, 3, photos));
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const auto& face_data = photos[i]->face_data;
    EXPECT_EQ(face_data.image_width(), photos[i]->width);
    EXPECT_EQ(face_data.image_height(), photos[i]->height);
    ASSERT_EQ(face_data.compact_faces_size(), 1);
    // Within an eighth of the face's width, after scaling down and back.
    EXPECT_NEAR(CentreX(face_data.compact_faces(0)), 20 + 10 * i + 12 * 4, 12);
  }
}

TEST(FaceDetectionMultiThreads, OneFailingPictureFailsTheCallButNotTheOthers) {
  const std::string model = samples::SampleFaceFinderText();
  auto good = FacePhoto(200, 150, 40, 30, 4);
  CollagePhoto unreadable;  // 0 x 0
  const host::LogCapture log;
  FaceDetectionMultiThreads detection;
  EXPECT_FALSE(detection.DetectFaces(model, 200, false, 2, {good.get(), &unreadable}));
  EXPECT_EQ(good->face_data.compact_faces_size(), 1);
  EXPECT_TRUE(log.Contains("FillInFaceData: image width or height is invalid."));

  EXPECT_TRUE(detection.DetectFaces(model, 200, false, 2, {}));
  // A damaged model is logged, not thrown.
  EXPECT_FALSE(FaceDetectionMultiThreads().DetectFaces("damaged", 200, false, 2, {good.get()}));
  EXPECT_TRUE(log.Contains("Face detector failed."));
}

}  // namespace
}  // namespace kelvra_editing_collage
