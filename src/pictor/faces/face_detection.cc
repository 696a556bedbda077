#include "pictor/faces/face_detection.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/logging.h"
#include "pictor/faces/face_detection_core.h"
#include "pictor/image/buffer_util.h"

#undef LOG_SOURCE
#define LOG_SOURCE "mobile/editing/face_detection/face_detection"

namespace pictor {
namespace {

struct Size {
  int width;
  int height;
};

// The longer side becomes the target, so a small picture is enlarged; the shorter one is
// truncated, but never below one pixel: a side of none would leave the detector no picture.
Size DetectionSize(int width, int height, int target_size) {
  if (width > height) {
    const auto shorter = static_cast<int>(height * (static_cast<float>(target_size) / width));
    return {target_size, std::max(1, shorter)};
  }
  const auto shorter = static_cast<int>(width * (static_cast<float>(target_size) / height));
  return {std::max(1, shorter), target_size};
}

}  // namespace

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
  // A target of no pixels, or a negative one, would size the detection copy from nothing.
  if (target_size <= 0) {
    LOG(ERROR) << "FillInFaceData: target_size is invalid.";
    return false;
  }
  const Size size = DetectionSize(image.extent[0], image.extent[1], target_size);

  std::vector<uint8_t> face_detection_rgb;
  try {
    face_detection_rgb.assign(size_t{3} * size.width * size.height, 0);
  } catch (const std::bad_alloc&) {
    LOG(ERROR) << "FillInFaceData: face_detection_rgb allocation failed.";
    return false;
  }
  const buffer_t rgb =
      MakeBufferT(face_detection_rgb.data(), {size.width, size.height, 3}, {2, 0, 1});
  // Without the picture the detector would look at black and report no faces as a success.
  if (!ResizeBilinear(image, rgb)) {
    LOG(ERROR) << "FillInFaceData: ResizeBilinear failed.";
    return false;
  }

  FaceDetector detector;
  detector.Init(module_data, settings);
  std::vector<CompactFaceParams> faces;
  if (!detector.Detect(face_detection_rgb.data(), size.width, size.height, 0, &faces, nullptr,
                       nullptr)) {
    LOG(ERROR) << "Face detector failed.";
    return false;
  }

  face_data->Clear();
  face_data->set_image_width(size.width);
  face_data->set_image_height(size.height);
  for (CompactFaceParams& face : faces) *face_data->add_compact_faces() = std::move(face);
  return true;
}

}  // namespace pictor
