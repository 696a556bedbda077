// The integral-image landmark detector: given a grey image and a graph whose nodes lie near a
// face's landmarks, it cuts a face-aligned sub-image, searches a small area around the expected
// position of every scan node with that node's feature, bends the model graph onto the detections
// (vde/local_fit.h), optionally maps the result through a shape model, and answers with a
// confidence. Several detectors of one window and search size combine into one (`create`,
// `merge`).
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/vde/local_detectors.h"
#include "pictor/face_toolkit/vde/local_fit.h"

namespace pictor {

class ebs_ObjectCollection;
class vpf_Feature;

// A window that walks a rectangle of a grey image, with the integral images of its values and of
// their squares.
class vpf_LocalScanner : public ebs_Object {
  EBS_CLASS(vpf_LocalScanner, ebs_Object);

 public:
  vpf_LocalScanner() = default;

  // The region becomes the whole image.
  void start(const eim_ByteImage& image) const;
  void setRegion(const ets_IntRect& region) const;
  // Whether the window at the region's corner lies inside the region. One of a region that the
  // picture's edge cut narrower than the window would be read beyond the integral images.
  bool hasWindow() const { return x2E - x1E >= patchWidthE && y2E - y1E >= patchHeightE; }
  bool next(int32_t step) const;
  int32_t x() const { return xE; }
  int32_t y() const { return yE; }

  // The feature's activity on the window, normalised by its standard deviation; -1 without
  // asking it when the variance times the squared pixel count is not above `minVariance`.
  float evaluate(const vpf_Feature& feature, float minVariance) const;

  int32_t patchWidthE = 24;
  int32_t patchHeightE = 24;

 private:
  mutable int32_t widthE = 0;
  mutable int32_t heightE = 0;
  mutable std::vector<uint32_t> sumsE;
  mutable std::vector<uint32_t> squaresE;
  mutable int32_t x1E = 0, y1E = 0, x2E = 0, y2E = 0;
  mutable int32_t xE = 0, yE = 0;
};

class vpf_LocalDetector : public vde_LocalDetector {
  EBS_CLASS(vpf_LocalDetector, vde_LocalDetector);

 public:
  EBS_ASSIGNS_THROUGH(vde_LocalDetector);

  vpf_LocalDetector() = default;
  // A vpf_LocalDetector, or the combination of a collection of them.
  explicit vpf_LocalDetector(const ebs_Object& source) { *this = source; }
  using vde_LocalDetector::operator=;

  ets_Float2DVec nominalPose() const override { return {refPoseE.x, refPoseE.y}; }
  using vde_LocalDetector::process;
  float process(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;

  // The activities of the scan nodes in the last process.
  ebs_FloatArr actArr() const { return fitE.activities(); }

  // This detector becomes the first of the collection, merged with the others in order.
  void create(const ebs_ObjectCollection& detectors);
  // Appends the other detector's nodes; its window, search and warp settings must be these.
  void merge(const vde_LocalDetector& other);

  // Prepares the feature list (compacting rectangle features when asked), once until the next
  // change.
  void init() const;

  // Drops the nodes named "-" with their features, strings and points.
  void dropUnnamedNodes();

  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  int32_t scanWidthE = 0;  // search range around each expected position
  int32_t scanHeightE = 0;
  bool interpolatedWarpingE = true;
  float warpScaleThresholdE = 2;
  ebs_ObjectRef refGraphE;  // egp_SpatialGraph in model coordinates
  // A collection of one vpf_Feature per scan node; init turns its rectangle features compact when
  // the model asks.
  mutable ebs_ObjectRef featureArrE;
  float outlierDistanceE = -1;  // above 0: detections farther from the shape fit are not found
  ebs_ObjectRef shapeMapE;      // an egp_SpatialMap applied to the result, or none
  ege_Cluster2D scanNodesE;     // expected positions in model coordinates
  ebs_StringList nodeNameArrE;
  ebs_StringList nodeLabelArrE;
  ebs_StringList nodeInfoArrE;
  bool weightedPositionE = false;  // the activity-weighted mean of the accepted windows
  bool resetUndetectedPositionsE = false;
  bool keepInputNodesE = false;
  bool compactFeaturesE = false;
  float minContrastE = 0;   // windows of no larger standard deviation are not evaluated
  ets_Float3DVec refPoseE;  // tilt, pan, roll in degrees

  // The node lines of the text form: "nodes = n", then name, label, info and point per node; the
  // reader also takes "scan nodes:" entries up to "end_of_nodes".
  void writeNodes(esm_OutStream& out) const;
  void readNodes(esm_InStream& in);

 private:
  // The stream as listed, or in text a list of detectors to combine and the settings after it.
  void readAny(esm_InStream& in);
  ebs_ObjectRef oldPcaMapE;  // the shape model of the layouts before 1.02, while reading
  const vpf_Feature& feature(int32_t node) const;

  mutable bool initializedE = false;
  mutable ebs_ObjectArr featureListE;
  mutable vde_LocalFit fitE;
  mutable vpf_LocalScanner scannerE;
};

}  // namespace pictor
