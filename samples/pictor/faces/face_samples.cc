#include "samples/pictor/faces/face_samples.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace samples {

namespace {

// The side of the model window, in pixels.
constexpr int kModelSide = 24;

// The face graph in window coordinates: the eyes, `margin` pixels in from the model's place.
std::string EyeGraphText(int margin) {
  const auto node = [margin](int id, int x, int y) {
    return "  id =    " + std::to_string(id) + " bf = 0X80000000 pos = ( " +
           std::to_string(x + margin) + ", " + std::to_string(y + margin) + ", 0 )\n";
  };
  return R"(egp_SpatialGraph 1.01
raw tag = "" spatial tag = ""
principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )
nodes:
)" + node(0, 7, 9) +
         node(1, 17, 9) + "end_of_nodes\n";
}

// The corners of the classifier's rectangles, as offsets into the integral image of the model
// window, whose rows hold kModelSide + 1 sums.
constexpr int kFaceCorners[] = {185, 189, 285, 289, 180, 184, 280, 284, 185, 189, 285,
                                289, 190, 194, 290, 294, 333, 341, 383, 391, 433, 441,
                                483, 491, 508, 516, 558, 566, 433, 441, 483, 491};

// The boosted rectangle classifier: eyes darker than the bridge of the nose and than the temples,
// mouth darker than the cheeks and the chin; in a window widened by `margin` pixels on every side,
// the face centred in it.
std::string FaceFeatureText(int margin) {
  const int side = kModelSide + 2 * margin;
  std::string corners;
  for (const int corner : kFaceCorners) {
    const int x = corner % (kModelSide + 1) + margin;
    const int y = corner / (kModelSide + 1) + margin;
    corners += (corners.empty() ? "" : ", ") + std::to_string(y * (side + 1) + x);
  }
  return "vpf_RectFeature 1.01\npatch width =  " + std::to_string(side) +
         "\npatch height = " + std::to_string(side) +
         "\ntbl size =     16\nidx arr =      ebs_ShortArr size = 32 ( " + corners + " )\n" +
         R"(cnt arr =      ebs_ShortArr size = 4 ( 2, 2, 2, 2 )
wgt arr =      ebs_FloatArr size = 8 ( 0.25, -0.25, 0.25, -0.25, 0.25, -0.25, 0.25, -0.25 )
thr arr =      ebs_FloatArr size = 4 ( 0, 0, 0, 0 )
act arr =      ebs_FloatArr size = 64 ( -1000, -1000, -1000, -1000, -1000, -1000, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, -1000, -1000, -1000, -1000, -1000, -1000, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, -1000, -1000, -1000, -1000, -1000, -1000, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, -1000, -1000, -1000, -1000, -1000, -1000, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100 )
rej arr =      ebs_FloatArr size = 4 ( 0, 0, 0, 0 )
prp trn fpr = 1
prp trn fnr = 0
prp tst fpr = 1
prp tst fnr = 0
)";
}

// The scan settings that both sample detectors share, up to their reference graph.
constexpr const char* kScanSettings = R"(patch width =   -1
patch height =  -1
min def scale = 1
max def scale = -1
scale step =    1.1
overlap thr =   0.25
border width =  6
border height = 8
)";

// The scan settings after the reference graph, up to the feature.
constexpr const char* kReference = R"(ref id 1 =  0
ref id 2 =  1
hit limit = 1
)";

constexpr const char* kContrast = R"(
compact features = false
min contrast = 10
)";

}  // namespace

const char* SampleFaceDetectorText() {
  static const std::string text = std::string("vpf_SatDetector 1.06\n") + kScanSettings +
                                  "ref graph = ebs_ObjectRef to " + EyeGraphText(0) + "\n" +
                                  kReference + "feature = ebs_ObjectRef to " + FaceFeatureText(0) +
                                  kContrast;
  return text.c_str();
}

std::string SamplePoseDetectorText(int margin) {
  const std::string eyeGraph = EyeGraphText(margin);
  const std::string classifierGraph = "ebs_ObjectRef to " + eyeGraph + "\n";
  const std::string faceFeature = FaceFeatureText(margin);
  const std::string pyramidFeature = R"(vpf_PyramidSatFeature 1.02
pre scan stride =   1
pre scan activity = 0
pre feature ref =   ebs_ObjectRef to NULL
main feature ref =  ebs_ObjectRef to ebs_ObjectArr size = 2
ebs_ObjectRef to )" + faceFeature + "\nebs_ObjectRef to " +
                                     faceFeature + R"(
main pose list =    ets_Float3DVecArr size = 2 ( ( 0, 0, 0 ), ( 0, 30, 0 ) )
main graph list =   ebs_ObjectList
)" + classifierGraph + classifierGraph +
                                     R"(end_of_list
main weight arr =   ebs_FloatArr size = 2 ( 1, 0.5 )
)";
  return std::string("vpf_PyramidSatDetector 1.06\n") + kScanSettings +
         "ref graph = ebs_ObjectRef to " + eyeGraph + "\n" + kReference +
         "feature = ebs_ObjectRef to vpf_PoseFeature 1.02\npyramid feature list = ebs_ObjectList\n"
         "ebs_ObjectRef to " +
         pyramidFeature + R"(end_of_list
roll estimator ref = ebs_ObjectRef to NULL
ref id 1 = 0
ref id 2 = 1
ref graph = )" +
         eyeGraph + R"(hit limit = 1
mirror X flag = false
ref distance scale factor = 1
)" + kContrast;
}

const char* SamplePoseDetectorText() {
  static const std::string text = SamplePoseDetectorText(0);
  return text.c_str();
}

std::string SampleFaceFinderText() {
  return std::string(R"(vfr_VdeFaceFinder
epi_Module version =    2.01
module id =             0
process approved only = true
1.04
detector =  ebs_ObjectRef to )") +
         SampleFaceDetectorText() + R"(
slant start angle deg = 0
slant step angle deg =  22.5
slant steps =           0
allow color =           false
place graph list into dcr = false
scan region = ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 )
)";
}

const char* SampleEyeGraphText() {
  static const std::string text = EyeGraphText(0);
  return text.c_str();
}

void DrawFace(GreyImage& image, float x, float y, float scale, FaceDrawing drawing,
              bool upsideDown) {
  const int x0 = std::max(0, static_cast<int>(std::floor(x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(y)));
  const int x1 = std::min(image.width, static_cast<int>(std::ceil(x + 24 * scale)));
  const int y1 = std::min(image.height, static_cast<int>(std::ceil(y + 24 * scale)));
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      // The pixel centre in model coordinates.
      float u = (px + 0.5f - x) / scale;
      float v = (py + 0.5f - y) / scale;
      if (upsideDown) {
        u = 24 - u;
        v = 24 - v;
      }
      const float ex = (u - 12) / 11, ey = (v - 12) / 12;
      if (ex * ex + ey * ey > 1) continue;
      uint8_t value = 200;
      if (drawing == FaceDrawing::kFace) {
        const auto inEye = [&](float cx, float cy) {
          return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= 4;
        };
        const bool inMouth = u >= 8 && u < 16 && v >= 17 && v < 19;
        if (inEye(7, 9) || inEye(17, 9) || inMouth) value = 30;
      }
      image.at(px, py) = value;
    }
  }
}

void AddNoise(GreyImage& image, int amplitude, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-amplitude, amplitude);
  for (uint8_t& pixel : image.pixels)
    pixel = static_cast<uint8_t>(std::clamp(pixel + noise(random), 0, 255));
}

}  // namespace samples
