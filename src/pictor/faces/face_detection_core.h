// The application's face detector: the face toolkit's modules, loaded from module files in
// memory, turn one RGB picture into CompactFaceParams records (the finder's box, a box fitted to
// the landmarks, pose, landmarks, confidences, classifier scores) and, when asked, face templates
// and track ids. A detector belongs to one thread; every thread builds its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pictor/faces/face_module_data.h"
#include "pictor/faces/face_util.h"

namespace pictor {

class vtk_DCR;
class vtk_GeneralModule;
class vtk_Relator;

class FaceDetector {
 public:
  using Template = std::vector<uint8_t>;

  FaceDetector();
  ~FaceDetector();
  FaceDetector(const FaceDetector&) = delete;
  FaceDetector& operator=(const FaceDetector&) = delete;

  // Loads the modules and sends the finder the settings. Without a finder, or when a module
  // cannot be read, it logs and stays uninitialised. May be called again; it replaces everything.
  void Init(const FaceModuleData& module_data, const FaceDetectorSettings& settings);
  bool initialized() const { return initialized_; }

  // Finds the faces of `rgb` (width x height pixels of red, green and blue bytes, rows without
  // gaps), in the finder's order. `track_ids` and `templates` may be null; templates need a
  // converter. False, after a log line, when the picture could not be processed; the faces found
  // up to then stay in the outputs.
  bool Detect(const uint8_t* rgb, int width, int height, int64_t time,
              std::vector<CompactFaceParams>* faces, std::vector<int32_t>* track_ids,
              std::vector<Template>* templates);

 private:
  bool DetectFaces(const uint8_t* rgb, int width, int height, int64_t time,
                   std::vector<CompactFaceParams>* faces, std::vector<int32_t>* track_ids,
                   std::vector<Template>* templates);
  void LoadModules(const FaceModuleData& module_data);
  void ConfigureFinder();
  void AddLandmarks(CompactFaceParams* face);
  bool RunClassifiers(CompactFaceParams* face);

  bool initialized_ = false;
  bool tracking_ = false;  // the finder takes "set quality" and "set smoothness"
  FaceDetectorSettings settings_;
  std::unique_ptr<vtk_DCR> dcr_;
  std::unique_ptr<vtk_GeneralModule> finder_;
  std::unique_ptr<vtk_GeneralModule> landmarker_;
  std::unique_ptr<vtk_GeneralModule> converter_;
  std::unique_ptr<vtk_Relator> relator_;
  std::map<std::string, std::unique_ptr<vtk_GeneralModule>> classifiers_;  // null when missing
};

// Landmark positions by node id, in picture pixels (depth 0 for those of the picture plane).
struct LandmarkPoint {
  float x = 0;
  float y = 0;
  float z = 0;
};
using LandmarkPoints = std::map<int32_t, LandmarkPoint>;

// Fits the reference face to the landmarks and returns the face box around its centre, the
// factors giving each side's distance from the centre in face sizes. False, leaving `box` alone,
// when fewer than three landmarks are in the reference or they fit no face.
bool FaceBoxFromLandmarks(const LandmarkPoints& points, float top, float bottom, float left,
                          float right, CompactFaceParams::BoundingBox* box);

}  // namespace pictor
