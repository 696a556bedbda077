// Face finder modules, text or binary, as the editor loads one from its assets and runs it on a
// photo with two drawn faces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/vfr/face_finder.h"
#include "pictor/face_toolkit/vfr/multi_pose_detector.h"
#include "pictor/face_toolkit/vfr/vbf_face_finder.h"
#include "pictor/face_toolkit/vtk/module.h"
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

// Each roll angle is a scan of the whole picture. A tiny stored step gives tens of thousands of
// them: sound, but longer than the fuzzer allows one input, so such finders are not run.
constexpr int32_t kMaxRollAngles = 361;

// The angles that the finder scans once the face layer has sent it its roll setting; 0 for a
// module that does not load or has no roll scan.
int32_t RollAngles(const uint8_t* data, size_t size, float roll) {
  try {
    pictor::vtk_GeneralModule loaded;
    loaded.read(data, static_cast<uint32_t>(size));
    if (loaded.canExecute("set roll")) loaded.execute("set roll", &roll);
    const pictor::epi_Module& module = loaded.module();
    if (const auto* finder = pictor::ebs_cast<pictor::vfr_VdeFaceFinder>(&module)) {
      return finder->slantStepsE;
    }
    if (const auto* finder = pictor::ebs_cast<pictor::vfr_VbfFaceFinder>(&module)) {
      return finder->slantStepsE;
    }
    if (const auto* finder = pictor::ebs_cast<pictor::vfr_MultiPoseFaceDetector>(&module)) {
      return finder->slantStepsE;
    }
  } catch (...) {
  }
  return 0;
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
  pictor::vtk_initLib();
  if (RollAngles(data, size, settings.roll) > kMaxRollAngles) return 0;
  pictor::FaceDetector detector;
  detector.Init(modules, settings);
  std::vector<pictor::CompactFaceParams> faces;
  std::vector<int32_t> track_ids;
  if (detector.initialized()) {
    detector.Detect(photo.data(), kWidth, kHeight, 0, &faces, &track_ids, nullptr);
  }
  return 0;
}
