// Face finder modules, text or binary, as the editor loads one from its assets and runs it on a
// photo with two drawn faces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictor/faces/face_detection_core.h"

namespace {

// Grey stripes and two dark spots over a light oval, as RGB: enough for a finder to scan.
std::vector<uint8_t> Photo(int width, int height) {
  std::vector<uint8_t> rgb(size_t{3} * width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int dx = x - width / 2, dy = y - height / 2;
      const bool oval = dx * dx * 4 + dy * dy * 3 < width * width;
      const bool eye = (dy + 4) * (dy + 4) + (std::abs(dx) - 6) * (std::abs(dx) - 6) < 5;
      const auto level = static_cast<uint8_t>(eye ? 30 : oval ? 200 : 60 + (x * 7 + y * 3) % 40);
      for (int c = 0; c < 3; ++c) rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = level;
    }
  }
  return rgb;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kWidth = 48;
  constexpr int kHeight = 40;
  static const std::vector<uint8_t> photo = Photo(kWidth, kHeight);
  pictor::FaceModuleData modules;
  modules.finder.assign(data, data + size);
  pictor::FaceDetectorSettings settings;
  settings.min_face_size = 8;
  pictor::FaceDetector detector;
  detector.Init(modules, settings);
  std::vector<pictor::CompactFaceParams> faces;
  std::vector<int32_t> track_ids;
  if (detector.initialized()) {
    detector.Detect(photo.data(), kWidth, kHeight, 0, &faces, &track_ids, nullptr);
  }
  return 0;
}
