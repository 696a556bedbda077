// The features of the multi-pose detector. A vpf_PyramidSatFeature holds several pose
// classifiers (frontal, turned, ...) with the pose, landmark graph and weight of each, and every
// scanned window asks all of them; a vpf_PoseFeature is one channel of the detector: pyramid
// features trained for the roll angles of a quarter turn, element k of n for k * 90 / n degrees,
// the other quadrants being their copies turned by 90, 180 or 270 degrees.
//
// A detection carries the winning classifier's tilt and pan, the roll of the feature that found
// it, and as graph index the classifier's place in the graph list given to setGraphId.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ets/geometry/vector_arrays.h"
#include "pictor/face_toolkit/vde/detections.h"
#include "pictor/face_toolkit/vpf/feature.h"

namespace pictor {

class vpf_SatScanner;

class vpf_PyramidSatFeature : public vpf_Feature {
  EBS_CLASS(vpf_PyramidSatFeature, vpf_Feature);

 public:
  vpf_PyramidSatFeature() = default;

  // Of the main feature, or of the first classifier. Without one, fails with "main feature
  // missing".
  int32_t patchWidth() const override;
  int32_t patchHeight() const override;
  bool isRollCapable() const override;
  // Not implemented: the feature is scanned, not asked.
  float activity(const uint8_t* patch, int32_t imageWidth, float average,
                 float invDev) const override;
  using vpf_Feature::activity;

  // Prepares the classifier lists, once until the next change.
  void init() const;
  int32_t classifierCount() const;

  // Turns every classifier by quarter turns (left for negative ones), and records the roll angle
  // in degrees that the feature now stands for.
  void setRoll(int32_t quarters, float angle);
  float rollAngle() const { return rollAngleE; }

  // Appends a copy of each classifier's graph to the list and remembers where it went.
  void setGraphId(ebs_ObjectList& graphs);

  // Replaces rectangle features by their fixed-point form.
  void compactFeatures();

  // Mirrors every classifier with its graph and pose, keeping its roll.
  void mirrorX() override;

  // Asks every classifier at every position of the scanner's current scale (or around the
  // positions that pass the coarse pass): hits of activity zero or more, weighted, are appended
  // to `detections`, and the strongest window goes to `best`.
  void scan(const vpf_SatScanner& scanner, float contrastLimit, vde_DetInfoArr& detections,
            vde_DetInfo& best) const;

  int32_t preScanStrideE = 1;  // grid step of the coarse pass; 1: none
  float preScanActivityE = 0;  // the coarse pass must exceed this
  ebs_ObjectRef preFeatureRefE;
  ebs_ObjectRef mainFeatureRefE;    // one classifier, or an ebs_ObjectCollection of them
  ets_Float3DVecArr mainPoseListE;  // per classifier: tilt, pan, and the roll it was trained for
  ebs_ObjectList mainGraphListE;    // per classifier, an egp_SpatialGraph
  // Per classifier; set up as 1 for every classifier when it does not hold one each.
  mutable ebs_FloatArr mainWeightArrE;

 private:
  void convertReferences();
  vpf_Feature& classifier(int32_t index);
  // The classifier that gives the window; fails under the signature when there is none.
  const vpf_Feature& firstClassifier(const char* signature) const;

  float rollAngleE = 0;
  ebs_IntArr graphIdsE;
  mutable bool initializedE = false;
  mutable ebs_ObjectArr preListE;
  mutable ebs_ObjectArr mainListE;
};

class vpf_RollEstimator;

class vpf_PoseFeature : public vpf_Feature {
  EBS_CLASS(vpf_PoseFeature, vpf_Feature);

 public:
  vpf_PoseFeature() = default;

  // Of the first pyramid feature.
  int32_t patchWidth() const override;
  int32_t patchHeight() const override;
  bool hasGraph() const override { return true; }
  const egp_SpatialGraph& graph() const override { return refGraphE; }
  bool isRollCapable() const override { return pyramidFeatureListE.size() > 0; }
  float activity(const uint8_t* patch, int32_t imageWidth, float average,
                 float invDev) const override;
  using vpf_Feature::activity;

  // Prepares the pyramid feature of each roll angle of the range, once until the next change.
  void init() const;

  // The graphs of every classifier, appended in list order.
  void setGraphId(ebs_ObjectList& graphs);

  // Returns the number of pyramid features compacted.
  int32_t compactFeatures();

  // The mirror image: the classifiers and the reference graph mirrored, left and right swapped.
  void mirrorX() override;

  // Scans the scanner's current scale with every pyramid feature of the roll range, merges
  // overlapping hits of one pose, and refines their roll with the estimator.
  void scanScale(const vpf_SatScanner& scanner, float rollMin, float rollRange, float overlap,
                 float contrastLimit, vde_DetInfoArr& detections, vde_DetInfo& best) const;

  ebs_ObjectList pyramidFeatureListE;  // of vpf_PyramidSatFeature
  ebs_ObjectRef rollEstimatorRefE;     // a vpf_RollEstimator, or none
  int32_t refId1E = 0;
  int32_t refId2E = 1;
  egp_SpatialGraph refGraphE;  // in window coordinates; measures the face size
  int32_t hitLimitE = 3;
  bool mirrorXFlagE = false;  // the detector also scans the mirror image of this channel
  float refDistScaleE = 1;    // on the smallest face size of the channel

 private:
  void checkList(const char* signature) const;

  mutable float rollMinDegE = 0;  // the roll range that the list was prepared for
  mutable float rollRangeDegE = 0;
  mutable bool initializedE = false;
  mutable ebs_ObjectArr perAngleE;  // of vpf_PyramidSatFeature
};

}  // namespace pictor
