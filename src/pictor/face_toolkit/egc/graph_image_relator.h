// Matches a bunch graph against a jet image: for every node, the jet of the image at the node's
// position is compared with the node's bunch by displacement-compensated similarity, which gives
// the node's similarity and the displacement by which it should move. Options leave out the
// highest and lowest frequency levels, evaluate only the best-ranked share of each bunch, and
// remember each node's latest results for positions that come again.
#pragma once

#include <vector>

#include "pictor/face_toolkit/egc/bunch.h"
#include "pictor/face_toolkit/evc/graph_image_relators.h"

namespace pictor {

class egc_DispGraphImageRelator : public evc_GraphImageRelator {
  EBS_CLASS(egc_DispGraphImageRelator, evc_GraphImageRelator);

 public:
  using evc_GraphImageRelator::disp;
  using evc_GraphImageRelator::sim;

  egc_DispGraphImageRelator() = default;

  // The first cue is an egc_APhBunchGraph, the second any jet image.
  bool cue1ClassOk(const ebs_ClassId& classId) const override;
  float sim(const evc_Cue& graph, const evc_Cue& image) const override;

  // Throws for a graph that is no egc_APhBunchGraph. Each assignment forgets what was remembered.
  void assign(const evc_CueGraphPtr& graph) override;
  void assign(const evc_CueImagePtr& image) override;

  // The mean node similarity; the per-node results go to the relator's own arrays.
  float sim(const evc_CueGraph& graph, const ege_Cluster2D& points,
            const evc_CueImage& image) const override;
  // Uses and fills the memory only for the assigned graph and image.
  float disp(const evc_CueGraph& graph, const ege_Cluster2D& points, const evc_CueImage& image,
             ets_Float2DVecArr& displacements, ebs_FloatArr& similarities) const override;

  // Node `node` of the assigned graph at a position of the assigned image, remembered.
  float sim(int32_t node, const ets_Float2DVec& position) const override;
  float disp(int32_t node, const ets_Float2DVec& position,
             ets_Float2DVec& displacement) const override;

  bool equals(const ebs_Object& other) const override;

  const ets_Float2DVecArr& displacements() const { return displacementsE; }
  const ebs_FloatArr& similarities() const { return similaritiesE; }

  float fastDispFractionE = 1;  // 1 evaluates every jet of a bunch
  int32_t ignoreHighLevelsE = 0;
  int32_t ignoreLowLevelsE = 0;
  int32_t cachedPositionsE = 1;  // 0 or less remembers nothing

 private:
  // The wavelets [begin, begin + count) that take part, or all of them.
  struct Range {
    bool partial = false;
    int32_t begin = 0;
    int32_t count = 0;
  };
  struct NodeMemory {
    ets_Float2DVecArr positions;
    ets_Float2DVecArr displacements;
    ebs_FloatArr similarities;
    int32_t last = -1;  // the last filled entry
  };

  Range rangeOf(const egc_APhBunchGraph& graph) const;
  const egc_APhCue& jetAt(const evc_CueImage& image, const ets_Float2DVec& position,
                          const Range& range) const;
  float compare(const egc_APhBunchCue& bunch, const evc_CueImage& image,
                const ets_Float2DVec& position, const Range& range,
                ets_Float2DVec& displacement) const;
  float rememberedDisp(int32_t node, const ets_Float2DVec& position,
                       ets_Float2DVec& displacement) const;
  void resetMemory();

  mutable ets_Float2DVecArr displacementsE;
  mutable ebs_FloatArr similaritiesE;
  mutable ebs_FloatArr rankSimsE;
  mutable ebs_IntArr rankIndicesE;
  mutable std::vector<NodeMemory> memoryE;
};

}  // namespace pictor
