// A landmark detector that refines a face graph with the statistical 3D shape model and trained
// local features, layer by layer. Each layer cuts a patch around the face, placed and sized by the
// shape model posed like the graph; scans a small region around the predicted position of each
// landmark it has features for; turns the weighted window positions into one 2D measurement with
// a covariance per feature; fits the shape model to all measurements so far; and maps the fitted
// graph back into the image. Later layers start from the graph the earlier ones made, so a list of
// layers refines coarse to fine.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vde/local_detectors.h"

namespace pictor {

class ebs_IntAssoc;
class vtp_Detection;
class vtp_Topology;

class vlf_LocalTopologyLayer : public ebs_Object {
  EBS_CLASS(vlf_LocalTopologyLayer, ebs_Object);

 public:
  vlf_LocalTopologyLayer() = default;

  // Builds the working feature set: every feature of the feature set under its landmark, and
  // with `mirrorPan` a mirrored clone of each turned one under the landmark's left/right partner.
  // Throws "unhandled feature" for an element that is not a vlf_Feature.
  void initFeatures(bool mirrorPan, const ebs_IntAssoc& idAssoc);
  // Node id -> ebs_ObjectArr of the features that measure it.
  const ebs_ObjectISet& workingFeatures() const { return workFeaturesE; }

  // One layer pass on the image with the shape model: measures each landmark in the detection
  // (in image coordinates), fits the model, and rewrites the graph with the fit. A failed fit
  // leaves the graph as it was. Returns the layer's total weight. Throws before initFeatures, for
  // a stage base outside (0, 1), and without a topology fit.
  float process(const eim_ByteImage& image, const vtp_Topology& model, egp_SpatialGraph& graph,
                vtp_Detection& detection) const;

  ebs_ObjectRef topologyFitE;  // vtp_TopologyFit whose settings the fit uses
  vde_RefDistance refDistanceE;
  int32_t scanWidthE = 12;  // search region around a predicted landmark, in patch pixels
  int32_t scanHeightE = 12;
  ebs_ObjectISet featureSetE;  // node id -> vlf_Feature, or a collection of them
  float stageBaseE = 0.3f;     // weight factor per missed stage; in (0, 1)
  // A feature is used only when its pan and tilt are this close to the graph's, in degrees.
  float maxPanDevE = 360.0f;
  float maxTiltDevE = 360.0f;
  float inputStdDevE = 100.0f;  // spread of the prior at the predicted position
  float inputActivityE = 1.0f;  // weight of that prior
  float precisionE = 200.0f;    // divides the measured covariances
  bool resetDetectionE = false;
  bool replaceDetectionsE = false;  // drop a landmark's earlier measurements before measuring

 private:
  float scanNodes(const vtp_Topology& model, vtp_Detection& detection) const;

  // Working state: rebuilt by initFeatures and by each pass; neither stored nor copied.
  ebs_ObjectISet workFeaturesE;  // node id -> ebs_ObjectArr of vlf_Feature
  mutable egp_SpatialGraph workGraphE;
  mutable eim_ByteImage patchE;
  mutable ebs_ByteArr warpBufferE;
  mutable eim_IntImage sumE;
  mutable eim_IntImage squaredSumE;
};

class vlf_LocalTopologyLayerDetector : public vde_LocalDetector {
  EBS_CLASS(vlf_LocalTopologyLayerDetector, vde_LocalDetector);

 public:
  EBS_ASSIGNS_THROUGH(vde_LocalDetector);

  vlf_LocalTopologyLayerDetector() = default;

  // Every layer's initFeatures; runs after reading and assignment. Throws "missing or incorrect
  // idAssocE" without a landmark registry.
  void initFeatures();

  // The layers in turn on one detection; the graph's principal matrix scaled to a unit first
  // row. Returns the sum of the layers' weights. Throws "missing or incorrect topologyE".
  using vde_LocalDetector::process;
  float process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;

  ebs_ObjectRef topologyE;  // vtp_Topology
  ebs_ObjectRef idAssocE;   // ebs_IntAssoc: landmark names, for left/right partners
  bool mirrorPanE = true;   // turned features also serve, mirrored, their partner landmark
  ebs_ObjectArr layerArrE;  // vlf_LocalTopologyLayer, run in order
};

}  // namespace pictor
