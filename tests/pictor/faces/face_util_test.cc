#include "pictor/faces/face_util.h"

#include <gtest/gtest.h>

namespace pictor {
namespace {

// A face at 100 x 100, and one that does not say its image size.
EditListFaceData TwoFaces() {
  EditListFaceData faces;
  CompactFaceParams* face = faces.add_compact_faces();
  face->set_image_width(100);
  face->set_image_height(100);
  face->mutable_bounding_box()->mutable_bottom_right()->set_x(90);
  face->mutable_bounding_box()->mutable_bottom_right()->set_y(91);
  face->add_landmarks()->mutable_position()->set_x(33);
  face->mutable_landmarks(0)->mutable_position_3d()->set_x(33.2f);
  face->add_extended_landmarks()->mutable_position()->set_y(67);
  faces.add_compact_faces()->add_landmarks()->mutable_position()->set_x(7);
  return faces;
}

TEST(ScaleFacesTest, InPlaceTruncatesPointsAndKeepsAFaceWithoutASize) {
  EditListFaceData faces = TwoFaces();
  ASSERT_TRUE(ScaleFaces(50, 200, &faces));
  EXPECT_EQ(faces.image_width(), 50);
  const CompactFaceParams& face = faces.compact_faces(0);
  EXPECT_EQ(face.image_height(), 200);
  EXPECT_EQ(face.bounding_box().bottom_right().x(), 45);
  EXPECT_EQ(face.bounding_box().bottom_right().y(), 182);
  EXPECT_EQ(face.landmarks(0).position().x(), 16);
  EXPECT_EQ(face.landmarks(0).position_3d().x(), 33.2f);
  EXPECT_EQ(face.extended_landmarks(0).position().y(), 134);
  EXPECT_TRUE(face.has_detection_bounding_box());
  EXPECT_EQ(faces.compact_faces(1).landmarks(0).position().x(), 7);
}

TEST(ScaleFacesTest, IntoAListDropsAFaceWithoutASize) {
  FaceList scaled;
  ASSERT_TRUE(ScaleFaces(TwoFaces().compact_faces(), 50, 50, &scaled));
  ASSERT_EQ(scaled.size(), 1);
  EXPECT_EQ(scaled[0].landmarks(0).position().x(), 16);
}

}  // namespace
}  // namespace pictor
