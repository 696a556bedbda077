// The local landmark detector: given a grey image and a rough landmark graph of a face, it looks
// for each of its scan nodes in a small area around the place that the rough graph predicts, with
// one trained feature per node, and bends its reference graph onto what it found.
//
// The search runs in a work image in which the face has the reference graph's size and
// orientation (vde/local_fit.h). Every window of a node's search area votes for its position by
// its confidence, a rejected window reduced by the stage base for each active stage it missed; a
// node counts as detected when some window passed its cascade. Nodes found too far from the rigid
// fit of all of them lose that status, and then either undetected nodes keep their expected
// positions or the weaker half of the nodes is dropped (those beyond it that were detected stay).
// The confidence grows with the summed votes of the detected nodes, in (-1, 1).
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/local_detectors.h"
#include "pictor/face_toolkit/vde/local_fit.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

class vlf_LocalDetector : public vde_LocalDetector {
  EBS_CLASS(vlf_LocalDetector, vde_LocalDetector);

 public:
  EBS_ASSIGNS_THROUGH(vde_LocalDetector);

  vlf_LocalDetector() = default;

  // (tilt, pan) of the specs.
  ets_Float2DVec nominalPose() const override;

  // Throws for a model that cannot run (see init), without a reference graph, and for a shape map
  // of another class. The output's principal matrix is the pose of the specs.
  using vde_LocalDetector::process;
  float process(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;

  // The summed votes of each scan node in the last run.
  ebs_FloatArr confidences() const { return confidencesE; }

  // The feature of the scan node with that tag; throws for an unknown tag or a missing feature.
  const vlf_Feature& feature(const ebs_String& tag) const;

  // The specs object, or else the first feature's; throws without either.
  const vlf_Specs& specs() const;

  // Takes the features of the collection, element i for scan node i, once until the next change.
  // Throws unless there is a feature for every scan node and each fits the patch size, and for a
  // stride below 1; the next call then tries again. Each detection checks these again.
  void init() const;

  vlf_PatchSize patchSizeE;
  int32_t scanWidthE = 0;  // window positions searched around each expected position
  int32_t scanHeightE = 0;
  int32_t strideE = 1;
  float denseConfThrE = 0;  // a score above it also searches the positions around
  bool interpolatedWarpingE = true;
  float warpScaleThresholdE = 2;
  ebs_ObjectRef refGraphE;    // an egp_SpatialGraph: the work frame and the output layout
  ebs_StringList tagsE;       // one per scan node
  ege_Cluster2D scanNodesE;   // in the reference frame
  ebs_ObjectRef featureArrE;  // an ebs_ObjectCollection of one vlf_Feature per scan node
  float stageBaseE = 0.5f;
  float outlierDistanceE = -1;  // 0 or less: no outlier test
  bool resetUndetectedPositionsE = false;
  bool keepInputNodesE = false;
  ebs_ObjectRef specsE;     // a vlf_Specs, or nothing
  ebs_ObjectRef shapeMapE;  // an egp_SpatialMap, or nothing

 private:
  struct Found {
    ets_Float2DVec position;
    float votes = 0;
    bool detected = false;
  };

  Found search(const vlf_Feature& feature, const ets_Float2DVec& expected) const;
  // Throws unless there is a feature for every scan node and each fits the patch size, and for a
  // stride below 1.
  void checkScan(const std::vector<ebs_ObjectPtr>& features) const;
  void writeNodes(esm_OutStream& out) const;
  void readNodes(esm_InStream& in);
  void readScanData(esm_InStream& in);

  mutable bool initializedE = false;
  mutable std::vector<ebs_ObjectPtr> featuresE;  // shared with the collection
  mutable vde_LocalFit fitE;
  mutable eim_IntImage sumE;
  mutable eim_IntImage squaresE;
  mutable ebs_FloatArr confidencesE;
};

}  // namespace pictor
