// A bit-image face detector made from one drawn face of the samples, for the tests of the
// detectors and of the modules around them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vbf/feature.h"
#include "pictor/face_toolkit/vbf/scan_detector.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace vbf_testing {

using samples::FaceDrawing;
using samples::GreyImage;

inline eim_ByteImage ToImage(const GreyImage& grey) {
  eim_ByteImage image(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), image.data());
  return image;
}

inline GreyImage Picture(float x, float y, float scale, FaceDrawing drawing = FaceDrawing::kFace,
                         int noise = 3) {
  GreyImage grey(160, 140, 90);
  samples::DrawFace(grey, x, y, scale, drawing);
  if (noise > 0) samples::AddNoise(grey, noise, 11);
  return grey;
}

inline const vbf_BitParam kBits(2, 0);

// The window words of a clean drawing at scale 1.
inline std::vector<uint32_t> DrawnBits(FaceDrawing drawing) {
  vbf_Scanner scanner;
  scanner.minScaleE = 1;
  scanner.maxScaleE = 1;
  scanner.init(ToImage(Picture(40, 30, 1, drawing, 0)), kBits);
  if (!scanner.goTo(40, 30)) throw std::logic_error("the drawn face lies outside the scan");
  return std::vector<uint32_t>(scanner.windowWords(), scanner.windowWords() + 24);
}

// Classifiers on the set bits of a clean drawn face's eyes and mouth: classifier j accepts a
// window that lacks at most `limit` * (j + 1) / `count` of those bits; all vote with weight
// 1 / count.
inline vbf_FullFeature MissingBits(const std::vector<uint32_t>& pattern, float limit,
                                   int32_t count) {
  vbf_FullFeature feature;
  feature.patchWidthE = 24;
  feature.patchHeightE = 24;
  int32_t setBits = 0;
  for (uint32_t column : pattern) setBits += vbf_popcount(column);
  for (int32_t j = 0; j < count; ++j) {
    for (uint32_t column : pattern) {
      feature.mpArrE.append(static_cast<int32_t>(column));  // mask: the set bits
      feature.mpArrE.append(static_cast<int32_t>(column));
    }
    feature.thrArrE.append(static_cast<int16_t>(limit * setBits * (j + 1) / count));
    feature.ffcArrE.append(1.0f / count);
  }
  return feature;
}

// A detector of two stages taken from one drawn face: a loose one that accepts windows lacking a
// third of the bits, and a graded one that needs all but an eighth and scores higher for fewer
// missing.
inline vbf_ScanDetector PatternDetector() {
  const std::vector<uint32_t> face = DrawnBits(FaceDrawing::kFace);
  const std::vector<uint32_t> oval = DrawnBits(FaceDrawing::kBlankOval);
  std::vector<uint32_t> pattern;
  int32_t setBits = 0;
  for (int32_t k = 0; k < 24; ++k) {
    pattern.push_back(face[k] & ~oval[k] & 0xFFFFFF);
    setBits += vbf_popcount(pattern.back());
  }
  if (setBits <= 30) throw std::logic_error("the drawn face has too few edge bits");

  vbf_Cascade cascade;
  cascade.featureArrE.append(ebs_ObjectRef(MissingBits(pattern, 1.0f / 3, 1)));
  cascade.thrArrE.append(0);
  cascade.featureArrE.append(ebs_ObjectRef(MissingBits(pattern, 1.0f / 8, 8)));
  cascade.thrArrE.append(-0.76f);

  vbf_ScanDetector detector;
  detector.featureE = cascade;
  detector.bitParamE = kBits;
  detector.scaleStepE = 1.1f;
  detector.borderWidthE = 0;
  detector.borderHeightE = 0;
  egp_SpatialGraph graph;
  graph.appendNode(0, {7, 9, 0});
  graph.appendNode(1, {17, 9, 0});
  detector.refGraphE = graph;
  // As a module file would hold it.
  return test_support::Parse<vbf_ScanDetector>(test_support::BinaryOf(detector));
}

// The bits of the eye detector.
inline const vbf_BitParam kEyeBits(2, 0);
inline constexpr int kEyeWindow = 8;

inline egp_SpatialGraph Eyes(float x1, float y1, float x2, float y2) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x1, y1, 0});
  graph.appendNode(1, {x2, y2, 0});
  return graph;
}

// Classifiers of the 8 x 8 bit window centred on an eye of a clean drawn face: the fewer bits
// differ, the more of them vote for.
inline vbf_FullFeature EyeFeature(int eyeX, int eyeY) {
  vbf_Scanner scanner;
  scanner.patchWidthE = kEyeWindow;
  scanner.patchHeightE = kEyeWindow;
  scanner.maxScaleE = 1;
  scanner.init(ToImage(Picture(20, 20, 1, samples::FaceDrawing::kFace, 0)), kEyeBits);
  if (!scanner.goTo(20 + eyeX - kEyeWindow / 2, 20 + eyeY - kEyeWindow / 2)) {
    throw std::logic_error("the drawn eye lies outside the scan");
  }
  vbf_FullFeature feature;
  feature.patchWidthE = kEyeWindow;
  feature.patchHeightE = kEyeWindow;
  for (int j = 0; j < 8; ++j) {
    for (int k = 0; k < kEyeWindow; ++k) {
      feature.mpArrE.append(0xFF);
      feature.mpArrE.append(static_cast<int32_t>(scanner.windowWords()[k] & 0xFF));
    }
    feature.thrArrE.append(static_cast<int16_t>(2 * j + 2));
    feature.ffcArrE.append(1.0f / 8);
  }
  return feature;
}

// A local detector of the two eyes of a drawn face, with the eyes of its reference graph at
// (7, 9) and (17, 9): a vbf_LocalScanDetector or a vbf_AdvancedLocalScanDetector.
template <class Detector>
Detector EyeDetector() {
  Detector detector;
  detector.patchWidthE = kEyeWindow;
  detector.patchHeightE = kEyeWindow;
  detector.scanWidthE = 8;
  detector.scanHeightE = 8;
  detector.refGraphE = Eyes(7, 9, 17, 9);
  ebs_ObjectArr features;
  features.append(ebs_ObjectRef(EyeFeature(7, 9)));
  features.append(ebs_ObjectRef(EyeFeature(17, 9)));
  detector.featureArrE = features;
  detector.bitParamE = kEyeBits;
  detector.scanNodesE = ege_Cluster2D{{7, 9}, {17, 9}};
  detector.nodeNameArrE = {"left eye", "right eye"};
  detector.nodeLabelArrE = {"", ""};
  // As a module file holds it.
  return test_support::Parse<Detector>(test_support::BinaryOf(detector));
}

}  // namespace vbf_testing
}  // namespace pictor
