// Local detectors refine a face's landmark graph: given an image and a graph whose nodes lie near
// the landmarks, they give a graph with the nodes on the landmarks, and a confidence. Three
// composites of other local detectors live here: a parallel set with a fusion rule, a sequence,
// and a detector gated by pose that can also try the mirrored face.
//
// The input and output graphs may be one graph. On an error the output is unchanged.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class ebs_IntAssoc;
class egp_SpatialGraph;
class eim_ByteImage;
class eim_Image;

class vde_LocalDetector : public ebs_Object {
  EBS_INTERFACE_CLASS(vde_LocalDetector, ebs_Object);

 public:
  vde_LocalDetector() = default;

  // (tilt, pan) in degrees: the pose the detector is made for.
  virtual ets_Float2DVec nominalPose() const { return {}; }

  // A detector overrides one of the two; each calls the other. The base handles byte images only.
  virtual float process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                        egp_SpatialGraph& outGraph) const;
  virtual float process(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
                        egp_SpatialGraph& outGraph) const;
};

// Runs every member on the input and fuses their results: "max conf" (or "") takes the most
// confident, "append nodes" joins all nodes, "fuse graphs" averages nodes and matrices by
// confidence. A negative confidence gives back the input and 0.
class vde_LocalDetectorPrlArr : public vde_LocalDetector {
  EBS_CLASS(vde_LocalDetectorPrlArr, vde_LocalDetector);

 public:
  EBS_ASSIGNS_THROUGH(vde_LocalDetector);

  vde_LocalDetectorPrlArr() = default;

  using vde_LocalDetector::process;

  // The mean of the members'.
  ets_Float2DVec nominalPose() const override;
  float process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;

  void clear() override { arrE.release(); }

  ebs_ObjectRef arrE;  // an ebs_ObjectList of vde_LocalDetector
  ebs_String fusionMethodE;

 private:
  const ebs_ObjectList& members() const;
};

// Each member refines what the one before left; the confidence is their mean.
class vde_LocalDetectorSequence : public vde_LocalDetector {
  EBS_CLASS(vde_LocalDetectorSequence, vde_LocalDetector);

 public:
  EBS_ASSIGNS_THROUGH(vde_LocalDetector);

  vde_LocalDetectorSequence() = default;

  using vde_LocalDetector::process;

  ets_Float2DVec nominalPose() const override;
  float process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;

  ebs_ObjectList sequenceE;  // of vde_LocalDetector
};

// Runs its detector only on faces near the detector's pose, and with pan symmetry also on the
// mirrored face, whose landmarks swap left and right.
class vde_LocalPoseDetector : public vde_LocalDetector {
  EBS_CLASS(vde_LocalPoseDetector, vde_LocalDetector);

 public:
  EBS_ASSIGNS_THROUGH(vde_LocalDetector);

  vde_LocalPoseDetector() = default;

  using vde_LocalDetector::process;

  // The detector's, with the pan 0 under pan symmetry.
  ets_Float2DVec nominalPose() const override;
  float process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;

  // Swaps the ids of partner nodes and mirrors the principal matrix; positions stay.
  void mirrorNodeIds(egp_SpatialGraph& graph) const;

  // The partner pairs of a node registry: each name with "Left" and the one with "Right" there.
  ebs_IntArr idMap(const ebs_IntAssoc& registry) const;

  ebs_ObjectRef detectorE;   // a vde_LocalDetector
  ebs_ObjectRef nodeIdMapE;  // an ebs_IntArr: entries 2k and 2k + 1 are partners
  bool enforcePanSymmetryE = false;
  float tiltDevE = 0;  // the largest accepted distance from the nominal tilt, in degrees
  float panDevE = 0;

 private:
  const vde_LocalDetector& detector() const;
};

// The landmark name with "Left" and "Right" exchanged, as partner nodes are named.
ebs_String vde_mirroredName(const ebs_String& name);

}  // namespace pictor
