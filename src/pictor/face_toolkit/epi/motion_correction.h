// Motion correction for video: wraps a tracking module and predicts each node of the tracked graph
// by its motion over the previous frame before the tracker runs, then measures the new motion from
// what the tracker made of it.
#pragma once

#include "pictor/face_toolkit/ebs/file_ref.h"
#include "pictor/face_toolkit/ebs/values/bit_field.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/geometry/vector_arrays.h"

namespace pictor {

// What the correction carries from frame to frame: the frame count (up to 3), the time stamps of
// the last three frames, the incoming graph of the current frame before prediction, and one
// momentum per node. The stored graph's node positions are kept beside it, not streamed.
class epi_MotionCorState : public ebs_Object {
  EBS_CLASS(epi_MotionCorState, ebs_Object);

 public:
  epi_MotionCorState() = default;

  // Starts a new sequence: frame count and time stamps 0.
  void reset();

  // Empties the graph and both arrays.
  void clear() override;

  int32_t seqCountE = 0;
  double timeE = 0;   // of the current frame
  double timeQE = 0;  // of the frame before
  double timeRE = 0;  // of the frame before that
  egp_SpatialGraph inGraphE;
  ets_Float3DVecArr momentumArrE;
  ets_Float3DVecArr positionArrE;
};

// The graph is corrected in place, so "out graph id" must equal "in graph id". From the third frame
// on, the selected nodes move by their momentum, which "use time stamps" scales by the ratio of the
// last two frame intervals. After the tracker, a node's momentum is `factor` times its move from
// the stored position to the tracked one; "estimate collective motion" replaces the momenta by the
// one affine motion field that fits them best. Only approved carriers are processed by default.
class epi_MotionCor : public epi_Module {
  EBS_CLASS(epi_MotionCor, epi_Module);

 public:
  epi_MotionCor() = default;

  // Throws for missing items, a raw graph, unequal graph ids, a tracking module that cannot be
  // read, a node count that changed against the momenta and a graph of new topology. Errors of the
  // tracking module come wrapped by its `in`.
  void inProcess() const override;

  // Checks the carrier's items and copies the input image info to the output id.
  void initDCR() const;

  // Prediction before the tracker, and measurement after it.
  void applyMomenta() const;
  void updateMomenta() const;

  // A new sequence for the state and the tracking module.
  void reset() override;

  // Forgets the tracking module and the state.
  void clear() override;

  void resolveFileRefs() override;

  const epi_MotionCorState& state() const { return stateE; }

  epi_DCRID inImageInfoIdE = epi_MAIN_IMAGE_INFO;
  epi_DCRID outImageInfoIdE = epi_MAIN_IMAGE_INFO;
  epi_DCRID inGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  epi_DCRID outGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  ebs_BitField selectGroupMaskE = ebs_BitField::all();
  float factorE = 0.9f;
  bool useTimeStampsE = false;
  bool estimateCollectiveMotionE = false;
  ebs_ObjectFRef processModuleE;  // an epi_Module

 private:
  const epi_Module& processModule() const;
  void fitCollectiveMotion() const;

  mutable epi_MotionCorState stateE;
};

}  // namespace pictor
