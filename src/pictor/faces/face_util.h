// Converting face records from the size they were detected at to another size of the picture.
// Integer points are scaled and truncated; depth positions, angles and scores stay.
#pragma once

#include "pictor/schemas/compact_face_params.pb.h"
#include "pictor/schemas/edit_list.pb.h"

namespace pictor {

using kelvra_editing_core::CompactFaceParams;
using kelvra_editing_filters::EditListFaceData;
using FaceList = google::protobuf::RepeatedPtrField<CompactFaceParams>;

// The face's own image size must not be zero. False when `face` is null.
bool ScaleFace(int width, int height, CompactFaceParams* face);

// In place. A face whose image size is zero stays as it is. Logs and fails when `faces` is null.
bool ScaleFaces(int width, int height, EditListFaceData* faces);

// Appends scaled copies, leaving out faces whose image size is zero. Logs and fails when
// `new_faces` is null.
bool ScaleFaces(const FaceList& faces, int width, int height, FaceList* new_faces);

// Whether the record says what size of picture it refers to.
inline bool HasImageSize(const CompactFaceParams& face) {
  return face.image_width() != 0 && face.image_height() != 0;
}

}  // namespace pictor
