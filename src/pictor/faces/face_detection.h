// Finding the faces of a picture, for the editor and the collage.
#pragma once

#include "pictor/faces/face_module_data.h"
#include "pictor/faces/face_util.h"
#include "pictor/pipelines/frame/buffer.h"

namespace pictor {

// Detects faces on a copy of `image` (bytes, 3 or 4 channels) whose longer side is `target_size`,
// and replaces `face_data` by that copy's size and its faces. On failure it logs, returns false and
// leaves `face_data` alone.
bool FillInFaceData(const FaceModuleData& module_data, const buffer_t& image, int target_size,
                    const FaceDetectorSettings& settings, EditListFaceData* face_data);

}  // namespace pictor
