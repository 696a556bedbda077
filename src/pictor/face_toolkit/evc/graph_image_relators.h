// Relators that compare the node cues of a graph with a cue image, node by node.
#pragma once

#include "pictor/face_toolkit/evc/cue_graph.h"
#include "pictor/face_toolkit/evc/cue_image.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

// The graph must have a cue for each point. The forms without a graph and an image use the assigned
// ones, and throw when one is missing; those without points use the graph's own positions.
class evc_GraphImageRelator : public evc_Relator {
  EBS_CLASS(evc_GraphImageRelator, evc_Relator);

 public:
  using evc_Relator::disp;
  using evc_Relator::sim;

  evc_GraphImageRelator() = default;

  // The first cue is the graph, and the second the image.
  bool cue1ClassOk(const ebs_ClassId& classId) const override;
  bool cue2ClassOk(const ebs_ClassId& classId) const override;
  float sim(const evc_Cue& graph, const evc_Cue& image) const override;

  virtual void assign(const evc_CueGraphPtr& graph) { graphPtrE = graph; }
  virtual void assign(const evc_CueImagePtr& image) { imagePtrE = image; }

  // The nodes' similarities, fused by the graph's integrator or else averaged.
  virtual float sim(const evc_CueGraph& graph, const ege_Cluster2D& points,
                    const evc_CueImage& image) const;
  virtual float sim(const ege_Cluster2D& points) const;

  // Each node's displacement and similarity. The result is the mean similarity, or 0.
  virtual float disp(const evc_CueGraph& graph, const ege_Cluster2D& points,
                     const evc_CueImage& image, ets_Float2DVecArr& displacements,
                     ebs_FloatArr& similarities) const;
  virtual float disp(const ege_Cluster2D& points, ets_Float2DVecArr& displacements,
                     ebs_FloatArr& similarities) const;
  virtual float disp(ets_Float2DVecArr& displacements, ebs_FloatArr& similarities) const;

  // One node at one position.
  virtual float sim(int32_t node, const ets_Float2DVec& position) const;
  virtual float disp(int32_t node, const ets_Float2DVec& position,
                     ets_Float2DVec& displacement) const;

 protected:
  // The stored graph and image; throw when none is assigned, where using them would follow an
  // empty pointer.
  const evc_CueGraph& assignedGraph() const;
  const evc_CueImage& assignedImage() const;

  // How every `disp` treats a node.
  virtual float nodeDisp(int32_t node, const evc_Cue& cue, const ets_Float2DVec& position,
                         const evc_CueImage& image, ets_Float2DVec& displacement) const;

  evc_CueGraphPtr graphPtrE;
  evc_CueImagePtr imagePtrE;
  mutable ebs_FloatArr simArrE;
};

// Finds each displacement by trying all positions of a square around the node. A scan whose step
// does not advance throws.
//
// With a step of 1 it can keep each node's similarities for the next call, in which the node has
// usually moved by a few pixels. Every `assign` decides on that anew, and forgets what was kept.
class evc_ScanDispGraphImageRelator : public evc_GraphImageRelator {
  EBS_CLASS(evc_ScanDispGraphImageRelator, evc_GraphImageRelator);

 public:
  evc_ScanDispGraphImageRelator() = default;

  void assign(const evc_CueGraphPtr& graph) override;
  void assign(const evc_CueImagePtr& image) override;

  float scanWidthE = 0;
  float scanStepE = 0;
  bool useCacheE = false;

 private:
  struct Match {
    float similarity = 0;
    ets_Float2DVec displacement;
  };

  // A node's last scan. A best similarity of 0 means that there is none.
  struct NodeCache {
    Match best;
    ets_Int2DVec origin;
    ebs_FloatArr grid;
  };

  float nodeDisp(int32_t node, const evc_Cue& cue, const ets_Float2DVec& position,
                 const evc_CueImage& image, ets_Float2DVec& displacement) const override;
  Match scan(const evc_Cue& cue, const ets_Float2DVec& position, const evc_CueImage& image) const;
  Match scanWithCache(NodeCache& cache, const evc_Cue& cue, const ets_Float2DVec& position,
                      const evc_CueImage& image) const;
  // One scan step on; throws when the step does not advance the coordinate (a zero, negative or
  // vanishing step), where the scan would never end.
  float nextCoordinate(float coordinate) const;
  void resetCache();

  // The cache is active while it has nodes.
  mutable ert_TmplArr<NodeCache> cacheE;
  mutable ebs_FloatArr scratchGridE;
  int32_t gridSideE = 0;
};

}  // namespace pictor
