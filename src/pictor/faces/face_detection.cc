#include "pictor/faces/face_detection.h"

#include "base/logging.h"

namespace pictor {

bool FillInFaceData(const FaceModuleData& module_data, const buffer_t& image, int target_size,
                    const FaceDetectorSettings& settings, EditListFaceData* face_data) {
  if (module_data.finder.empty() && module_data.landmarker.empty()) {
    LOG(ERROR) << "FillInFaceData: module_data is not valid.";
    return false;
  }
  if (image.extent[0] <= 0 || image.extent[1] <= 0) {
    LOG(ERROR) << "FillInFaceData: image width or height is invalid.";
    return false;
  }
  // No detector is linked in, and that must not read as a picture without faces.
  LOG(ERROR) << "Face detector failed.";
  return false;
}

}  // namespace pictor
