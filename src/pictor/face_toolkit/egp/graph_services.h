// The interfaces of services on landmark graphs, which module files select by class, and the
// standard metric and rigid fit.
#pragma once

#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {

// How similar two graphs are.
class egp_GraphMetric : public ebs_Object {
  EBS_CLASS(egp_GraphMetric, ebs_Object);

 public:
  egp_GraphMetric() = default;

  // The metric called as a function of the two graphs: the same as sim.
  virtual float operator()(const egp_Graph& graph1, const egp_Graph& graph2) const {
    return sim(graph1, graph2);
  }
  virtual float sim(const egp_Graph& graph1, const egp_Graph& graph2) const = 0;
};

// egp_sim2D; throws unless both graphs are spatial.
class egp_StdGraphMetric : public egp_GraphMetric {
  EBS_CLASS(egp_StdGraphMetric, egp_GraphMetric);

 public:
  egp_StdGraphMetric() = default;

  float sim(const egp_Graph& graph1, const egp_Graph& graph2) const override;
};

// Makes one graph of two.
class egp_GraphMerger : public ebs_Object {
  EBS_CLASS(egp_GraphMerger, ebs_Object);

 public:
  egp_GraphMerger() = default;

  virtual void merge(const egp_SpatialGraph& graph1, const egp_SpatialGraph& graph2,
                     egp_SpatialGraph& merged) const = 0;
  // A new graph, filled by the merge above.
  virtual egp_SpatialGraph merge(const egp_SpatialGraph& graph1,
                                 const egp_SpatialGraph& graph2) const;
};

// Changes a graph. Each form is defined by the other, so a subclass overrides at least one.
class egp_GraphOperator : public ebs_Object {
  EBS_INTERFACE_CLASS(egp_GraphOperator, ebs_Object);

 public:
  egp_GraphOperator() = default;

  virtual void apply(egp_SpatialGraph& graph) const;
  virtual void apply(const egp_SpatialGraph& inGraph, egp_SpatialGraph& outGraph) const;
};

// Finds the 3D transform that carries one graph onto another.
class egp_RigidFit : public ebs_Object {
  EBS_CLASS(egp_RigidFit, ebs_Object);

 public:
  egp_RigidFit() = default;

  virtual ets_Float3DAlt alt(const egp_SpatialGraph& src, const egp_SpatialGraph& dst) const = 0;
};

// Fits over the common landmarks.
class egp_StdRigidFit : public egp_RigidFit {
  EBS_CLASS(egp_StdRigidFit, egp_RigidFit);

 public:
  egp_StdRigidFit() = default;

  // Throws when only the source is limited.
  ets_Float3DAlt alt(const egp_SpatialGraph& src, const egp_SpatialGraph& dst) const override;

  // Whether the z of that graph is ignored.
  bool limitSrcToXYE = false;
  bool limitDstToXYE = false;
};

// Maps a graph into another. Both forms throw unless a subclass provides them, but the second hands
// a spatial graph to the first.
class egp_SpatialMap : public ebs_Object {
  EBS_INTERFACE_CLASS(egp_SpatialMap, ebs_Object);

 public:
  egp_SpatialMap() = default;

  virtual void map(const egp_SpatialGraph& inGraph, egp_SpatialGraph& outGraph) const;
  virtual void map(const egp_Graph& inGraph, egp_SpatialGraph& outGraph) const;
};

}  // namespace pictor
