// The bit-image landmark detectors: given an image and a graph whose nodes roughly mark a face's
// landmarks, they cut a face-aligned sub-image, search a small area around the expected position
// of each scan node with that node's bit feature, bend the model graph onto the detections,
// optionally pull the shape towards a model of principal components, and answer with a
// confidence (vde/local_fit.h).
//
// The shape model is an ebs_ObjectSet: entry 515 the components (one per row, an ets_FloatMat),
// entry 516 the mean shape vector, entry 2 the mean graph; the first `dimPcaSubSpaceE` components
// are kept.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/vbf/local_scanner.h"
#include "pictor/face_toolkit/vbf/scanner.h"
#include "pictor/face_toolkit/vde/local_fit.h"

namespace pictor {

class egp_SpatialGraph;
class vbf_Feature;

class vbf_LocalDetector : public ebs_Object {
  EBS_CLASS(vbf_LocalDetector, ebs_Object);

 public:
  vbf_LocalDetector() = default;

  // The activities of the scan nodes in the last detect; throws unless a detector keeps them.
  virtual ebs_FloatArr actArr() const;
  // The graph refined; the two graphs may be one.
  virtual float detect(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
                       egp_SpatialGraph& outGraph) const = 0;
};

// What both detectors store about their model.
class vbf_LocalModel {
 public:
  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  int32_t scanWidthE = 0;  // search range around each expected position
  int32_t scanHeightE = 0;
  ebs_ObjectRef refGraphE;  // egp_SpatialGraph in model coordinates
  ebs_ObjectRef
      featureArrE;  // one vbf_Feature per scan node (the advanced one: or per bit parameter)
  ebs_ObjectRef bitParamE;
  ebs_ObjectRef pcaMapE;  // empty: no shape model
  int32_t dimPcaSubSpaceE = 0;
  ege_Cluster2D scanNodesE;  // expected positions in model coordinates
  ebs_StringList nodeNameArrE;
  ebs_StringList nodeLabelArrE;

  // The node lines of the text form: "nodes = n", then name, label and point per node; the reader
  // also takes "scan nodes:" entries up to "end_of_nodes".
  void writeNodes(esm_OutStream& out) const;
  void readNodes(esm_InStream& in);

 protected:
  // The graph through the shape model, when there is one.
  void applyShapeModel(egp_SpatialGraph& graph, const char* signature) const;
  // The feature collection's feature of a node; throws unless it is a vbf_Feature that fits the
  // window.
  const vbf_Feature& nodeFeature(const ebs_Object& collection, int32_t node,
                                 const char* signature) const;
  const egp_SpatialGraph& refGraph(const char* signature) const;
};

class vbf_LocalScanDetector : public vbf_LocalDetector, public vbf_LocalModel {
  EBS_CLASS(vbf_LocalScanDetector, vbf_LocalDetector);

 public:
  vbf_LocalScanDetector() = default;

  ebs_FloatArr actArr() const override { return fitE.activities(); }
  float detect(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
               egp_SpatialGraph& outGraph) const override;

 private:
  mutable vde_LocalFit fitE;
  mutable vbf_Scanner scannerE;
};

class vbf_AdvancedLocalScanDetector : public vbf_LocalDetector, public vbf_LocalModel {
  EBS_CLASS(vbf_AdvancedLocalScanDetector, vbf_LocalDetector);

 public:
  vbf_AdvancedLocalScanDetector() = default;

  ebs_FloatArr actArr() const override { return fitE.activities(); }
  float detect(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
               egp_SpatialGraph& outGraph) const override;

  // The bit parameters and the feature collections, one per bit parameter.
  void init() const;

  int32_t scaleExpE = 0;  // search at 1 / 2^scaleExp resolution, over all sub-pixel phases
  bool interpolatedWarpingE = true;
  float warpScaleThresholdE = 2;
  float outlierDistanceE = -1;     // above 0: detections farther from the shape fit are not found
  bool sequentialFilterE = false;  // feature k only on the windows that feature k - 1 accepted
  bool weightedPositionE = false;  // staged search: the activity-weighted mean position
  bool resetUndetectedPositionsE = false;
  bool keepInputNodesE = false;

  // Drops the nodes named "-" with their features, strings and points.
  void dropUnnamedNodes();

 private:
  void searchAll() const;
  void searchStaged() const;

  mutable bool initializedE = false;
  mutable ebs_ObjectArr bitParamArrE;
  mutable ebs_ObjectArr featureArrArrE;
  mutable vde_LocalFit fitE;
  mutable vbf_LocalScanner scannerE;
  mutable std::vector<vbf_LocalScanInfo> recordsE;
};

}  // namespace pictor
