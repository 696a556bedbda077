// What the landmarker derives from a face graph besides the pose: a merge of two graphs, the
// face's surface and its lighting.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egp/graph_services.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

class eim_Image;

// Blends the nodes that both graphs have by id, and keeps the others as asked.
class vde_StdGraphMerger : public egp_GraphMerger {
  EBS_CLASS(vde_StdGraphMerger, egp_GraphMerger);

 public:
  vde_StdGraphMerger() = default;

  using egp_GraphMerger::merge;
  void merge(const egp_SpatialGraph& graph1, const egp_SpatialGraph& graph2,
             egp_SpatialGraph& merged) const override;

  bool useUnmatched1E = true;   // keep nodes that only the first graph has
  bool useUnmatched2E = false;  // keep nodes that only the second graph has
  float matBalanceE = 0;        // weight of the second graph's principal matrix
  float nodeBalanceE = 0.5f;    // weight of the second graph's positions

 private:
  void readFields(esm_InStream& in);
};

class vde_SurfaceEstimator : public ebs_Object {
  EBS_CLASS(vde_SurfaceEstimator, ebs_Object);

 public:
  vde_SurfaceEstimator() = default;

  egp_SpatialGraph surface(const egp_SpatialGraph& graph) const;
  egp_SpatialGraph surface(const eim_Image& image, const egp_SpatialGraph& graph) const;

  // The base throws.
  virtual void process(const egp_SpatialGraph& graph, egp_SpatialGraph& surface) const;
  virtual void process(const eim_Image& image, const egp_SpatialGraph& graph,
                       egp_SpatialGraph& surface) const {
    process(graph, surface);
  }
};

// The model surface, turned into the face's pose. It is not moved to where the face lies.
class vde_StdSurfaceEstimator : public vde_SurfaceEstimator {
  EBS_CLASS(vde_StdSurfaceEstimator, vde_SurfaceEstimator);

 public:
  vde_StdSurfaceEstimator() = default;

  using vde_SurfaceEstimator::process;
  // Throws without a model graph.
  void process(const egp_SpatialGraph& graph, egp_SpatialGraph& surface) const override;

  ebs_ObjectRef graphE;  // an egp_SpatialGraph in model coordinates, centred on the origin
};

class vde_LightEstimator : public ebs_Object {
  EBS_CLASS(vde_LightEstimator, ebs_Object);

 public:
  vde_LightEstimator() = default;

  // The lighting of the face.
  virtual ets_FloatVec estimate(const eim_Image& image, const egp_SpatialGraph& graph) const = 0;
};

}  // namespace pictor
