// What a face detector is set up from: its module files and its settings.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pictor {

// Each file is the bytes of one serialised module; an empty one means that there is no such module.
struct FaceModuleData {
  using File = std::vector<uint8_t>;

  static constexpr std::array kClassifierNames = {
      "age",           "joy",     "sorrow",   "anger",      "surprise",    "glasses",
      "dark_glasses",  "female",  "beard",    "mouth_open", "eyes_closed", "frontal_gaze",
      "under_exposed", "blurred", "headwear", "long_hair",  "non_human",   "quality"};

  File finder;
  File landmarker;
  File converter;
  File relator;
  std::array<File, kClassifierNames.size()> classifiers;
};

struct FaceDetectorSettings {
  bool landmarks_3d = false;             // Also store each landmark's position with depth.
  bool face_box_from_all_nodes = false;  // Fit the box to all nodes, not the standard landmarks.
  float min_face_confidence = 0.1f;
  float min_landmark_confidence = 0.1f;
  float min_face_size = 20;
  float max_face_size = 1000;
  float roll = 45;  // Degrees to either side.

  // For a finder that tracks.
  float quality = 0.5f;
  float smoothness = 0.1f;
};

}  // namespace pictor
