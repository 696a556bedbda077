#include "samples/pictor/faces/cascade_modules.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace samples {
namespace {

// The toolkit's activity is the mean of the running sums after each stage, which the growth below
// makes about the last stage's margin over the number of stages; its confidence is
// (1 + tanh(activity / 200)) / 2. The trained margins are a few units, so the tables are enlarged
// for the faces of the packages' photos to count as confident (about 0.75; the automatic rotation
// trusts faces above 0.6).
constexpr float kTableGain = 1500;

// Each stage's tables are this much larger than the previous stage's. The toolkit's cascade judges
// each stage by the running sum of all stumps so far, where the trained one judges each stage by
// its own stumps; so what the earlier stages carry into the sum is small beside what a later stage
// decides on. The first stage's tables still hold normal floats (above 1e-37).
constexpr double kStageGrowth = 70;

// The trained tool passes a stage whose sum falls short of its threshold by less than this: its
// training puts thresholds on exact sums of stump values, which float sums miss by a rounding.
constexpr float kStageTolerance = 1e-5f;

// No check after a stump inside a stage.
constexpr float kNoCheck = -1e30f;

// The eyes of the trained window, in window widths and heights: where the eye cascade of the same
// package finds them in the frontal portrait of the face tests (at 0.26 and 0.73 of the width, 0.37
// of the height), made symmetric, 9.33 pixels apart: the face layer's 20 pixels between the eyes
// then make the first scan scale 2.1435, which is 1.1^8, so that every scale of the scan is one of
// the trained tool's own with its factor of 1.1 and both look at windows of the same sizes.
constexpr float kEyeX = 0.26674f;
constexpr float kEyeY = 0.375f;

// The training tool's scale factor.
constexpr const char* kScaleStep = "1.1";

// The toolkit normalises a window by the deviation of the whole window, where the cascade was
// trained on that of its inner area, one pixel in from every side; the two decide otherwise on
// about one accepted window in seven. Windows of a whole-window deviation of 15 or less are not
// evaluated, and windows that overlap by more than a quarter of the smaller one merge into one
// face, which needs 9 of them: with the trained tool's deviation limit of 10 (11 on the whole
// window passes as many windows) and 6 windows, as many as its rule for 5 neighbours groups,
// photos without people show false faces that the trained tool does not, and on the scanner's
// halved pixels 7 windows still show 11 on 100 photos without people where it shows 1
// (docs/face-cascade-parity.md has the counts of each setting tried).
constexpr const char* kMinContrast = "15";
constexpr int kHitLimit = 9;

std::string Number(double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<float>(value)).ptr;
  return std::string(digits, end);
}

template <class Value>
std::string Array(const char* type, const std::vector<Value>& values) {
  std::string text = std::string(type) + " size = " + std::to_string(values.size()) + " (";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : " ") + Number(values[i]);
  return text + " )\n";
}

struct Classifiers {
  std::vector<int> corners;    // 4 integral-image indices per rectangle
  std::vector<int> counts;     // rectangles per classifier
  std::vector<float> weights;  // per rectangle
  std::vector<float> offsets;  // per classifier
  std::vector<float> tables;   // 2 per classifier
  std::vector<float> rejections;
};

Classifiers Convert(const TrainedCascade& cascade) {
  const int stride = cascade.width + 1;
  const float innerArea = static_cast<float>((cascade.width - 2) * (cascade.height - 2));
  const int stages = static_cast<int>(cascade.stages.size());
  Classifiers out;
  for (int k = 0; k < stages; ++k) {
    const CascadeStage& stage = cascade.stages[k];
    const float gain = kTableGain * static_cast<float>(std::pow(kStageGrowth, k - (stages - 1)));
    for (size_t i = 0; i < stage.stumps.size(); ++i) {
      const CascadeStump& stump = stage.stumps[i];
      for (const CascadeRect& rect : stump.rects) {
        const int topLeft = rect.y * stride + rect.x;
        const int bottomLeft = topLeft + rect.height * stride;
        out.corners.insert(out.corners.end(),
                           {topLeft, topLeft + rect.width, bottomLeft, bottomLeft + rect.width});
        out.weights.push_back(rect.weight / innerArea);
      }
      out.counts.push_back(static_cast<int>(stump.rects.size()));
      // Bin = round(value - offset): 1 from the threshold on.
      out.offsets.push_back(stump.threshold - 0.5f);
      const bool last = i + 1 == stage.stumps.size();
      const float fold = last ? stage.threshold - kStageTolerance : 0;
      out.tables.push_back(gain * (stump.below - fold));
      out.tables.push_back(gain * (stump.above - fold));
      out.rejections.push_back(last ? 0 : kNoCheck);
    }
  }
  return out;
}

}  // namespace

const char* FrontalFaceCascadePath() { return FRONTAL_FACE_CASCADE; }

std::string CascadeRectFeatureText(const TrainedCascade& cascade) {
  const Classifiers classifiers = Convert(cascade);
  return "vpf_RectFeature 1.01\n"
         "patch width =  " +
         std::to_string(cascade.width) + "\npatch height = " + std::to_string(cascade.height) +
         "\ntbl size =     2\n"
         "idx arr =      " +
         Array("ebs_ShortArr", classifiers.corners) +
         "cnt arr =      " + Array("ebs_ShortArr", classifiers.counts) +
         "wgt arr =      " + Array("ebs_FloatArr", classifiers.weights) +
         "thr arr =      " + Array("ebs_FloatArr", classifiers.offsets) +
         "act arr =      " + Array("ebs_FloatArr", classifiers.tables) +
         "rej arr =      " + Array("ebs_FloatArr", classifiers.rejections) +
         "prp trn fpr = 1\nprp trn fnr = 0\nprp tst fpr = 1\nprp tst fnr = 0\n";
}

float CascadeEyeDistance(const TrainedCascade& cascade) {
  return (1 - 2 * kEyeX) * static_cast<float>(cascade.width);
}

std::string CascadeEyeGraphText(const TrainedCascade& cascade) {
  const std::string x0 = Number(kEyeX * cascade.width);
  const std::string x1 = Number((1 - kEyeX) * cascade.width);
  const std::string y = Number(kEyeY * cascade.height);
  return "egp_SpatialGraph 1.01\n"
         "raw tag = \"\" spatial tag = \"\"\n"
         "principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n"
         "nodes:\n"
         "  id =    0 bf = 0X80000000 pos = ( " +
         x0 + ", " + y + ", 0 )\n  id =    1 bf = 0X80000000 pos = ( " + x1 + ", " + y +
         ", 0 )\nend_of_nodes\n";
}

std::string CascadeFaceDetectorText(const TrainedCascade& cascade) {
  const std::string graph = CascadeEyeGraphText(cascade);
  // A collection of one roll feature: the detector scans it turned by quarter turns within the
  // roll range that the finder asks for, and upright alone within 45 degrees either way.
  return std::string(
             "vpf_SatDetector 1.06\n"
             "patch width =   -1\n"
             "patch height =  -1\n"
             "min def scale = 1\n"
             "max def scale = -1\n"
             "scale step =    ") +
         kScaleStep +
         "\noverlap thr =   0.25\n"
         "border width =  0\n"
         "border height = 0\n"
         "ref graph = ebs_ObjectRef to " +
         graph +
         "ref id 1 =  0\n"
         "ref id 2 =  1\n"
         "hit limit = " +
         std::to_string(kHitLimit) +
         "\nfeature = ebs_ObjectRef to vpf_SatFeature 1.01\n"
         "pre scan stride =   1\n"
         "pre scan activity = 0\n"
         "graph ref =         ebs_ObjectRef to " +
         graph +
         "pre feature ref =   NULL\n"
         "main feature ref =  ebs_ObjectRef to ebs_ObjectArr size = 1\n"
         "ebs_ObjectRef to " +
         CascadeRectFeatureText(cascade) +
         "roll estimator ref = NULL\n"
         "compact features = false\n"
         "min contrast = " +
         kMinContrast + "\n";
}

std::string CascadeFaceFinderText(const TrainedCascade& cascade) {
  return "vfr_VdeFaceFinder\n"
         "epi_Module version =    2.01\n"
         "module id =             0\n"
         "process approved only = true\n"
         "1.04\n"
         "detector =  ebs_ObjectRef to " +
         CascadeFaceDetectorText(cascade) +
         "slant start angle deg = 0\n"
         "slant step angle deg =  22.5\n"
         "slant steps =           0\n"
         "allow color =           false\n"
         "place graph list into dcr = false\n"
         "scan region = ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 )\n";
}

}  // namespace samples
