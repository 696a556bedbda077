#include "pictor/faces/face_util.h"

#include "base/logging.h"
#include "base/numeric.h"

#undef LOG_SOURCE
#define LOG_SOURCE "mobile/editing/face_detection/face_util"

namespace pictor {

bool ScaleFace(int width, int height, CompactFaceParams* face) {
  if (face == nullptr) return false;
  const double scale_x = static_cast<double>(width) / face->image_width();
  const double scale_y = static_cast<double>(height) / face->image_height();
  // Truncated toward zero like a plain cast, but a point scaled past the int32 range (or by the
  // infinite factor of a record whose size is 0) is held at the limit, where the cast would be
  // undefined.
  const auto scale_point = [&](CompactFaceParams::Point* point) {
    point->set_x(base::SaturatingCast<int32_t>(point->x() * scale_x));
    point->set_y(base::SaturatingCast<int32_t>(point->y() * scale_y));
  };
  const auto scale_box = [&](CompactFaceParams::BoundingBox* box) {
    scale_point(box->mutable_top_left());
    scale_point(box->mutable_bottom_right());
  };

  face->set_image_width(width);
  face->set_image_height(height);
  if (face->has_bounding_box()) scale_box(face->mutable_bounding_box());
  scale_box(face->mutable_detection_bounding_box());
  for (auto& landmark : *face->mutable_landmarks()) scale_point(landmark.mutable_position());
  for (auto& landmark : *face->mutable_extended_landmarks()) {
    scale_point(landmark.mutable_position());
  }
  return true;
}

bool ScaleFaces(int width, int height, EditListFaceData* faces) {
  if (faces == nullptr) {
    LOG(ERROR) << "ScaleFaces: faces is NULL";
    return false;
  }
  faces->set_image_width(width);
  faces->set_image_height(height);
  for (CompactFaceParams& face : *faces->mutable_compact_faces()) {
    const bool at_size = face.image_width() == width && face.image_height() == height;
    if (HasImageSize(face) && !at_size) ScaleFace(width, height, &face);
  }
  return true;
}

bool ScaleFaces(const FaceList& faces, int width, int height, FaceList* new_faces) {
  if (new_faces == nullptr) {
    LOG(ERROR) << "ScaleFaces: new_faces is NULL";
    return false;
  }
  for (const CompactFaceParams& face : faces) {
    if (!HasImageSize(face)) continue;
    CompactFaceParams* copy = new_faces->Add();
    *copy = face;
    ScaleFace(width, height, copy);
  }
  return true;
}

}  // namespace pictor
