#include "pictor/face_toolkit/egc/graph_image_relator.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egc/cue_images.h"

namespace pictor {

EBS_DEFINE_CLASS(egc_DispGraphImageRelator);

void egc_DispGraphImageRelator::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelled);
  s.field("fast disp fraction = ", &Self::fastDispFractionE);
  s.field("ignore high levels = ", &Self::ignoreHighLevelsE);
  s.field("ignore low levels =  ", &Self::ignoreLowLevelsE);
  s.field("cached positions =   ", &Self::cachedPositionsE);
  s.afterChange(&Self::resetMemory);
}

bool egc_DispGraphImageRelator::cue1ClassOk(const ebs_ClassId& classId) const {
  return classId.isDerivedFrom(egc_APhBunchGraph::staticClassId());
}

bool egc_DispGraphImageRelator::equals(const ebs_Object& other) const {
  const auto* relator = ebs_cast<egc_DispGraphImageRelator>(&other);
  return relator && classId() == other.classId() &&
         relator->fastDispFractionE == fastDispFractionE &&
         relator->ignoreHighLevelsE == ignoreHighLevelsE &&
         relator->ignoreLowLevelsE == ignoreLowLevelsE &&
         relator->cachedPositionsE == cachedPositionsE;
}

void egc_DispGraphImageRelator::assign(const evc_CueGraphPtr& graph) {
  if (graph && !ebs_isKindOf(*graph, egc_APhBunchGraph::staticClassId())) {
    throw ert_Error(
        "void egc_DispGraphImageRelator::assign( const evc_CueGraphPtr& cueGraphPtrA ) const: "
        "cannot assign graph '%s' to '%s' for",
        graph->className(), "egc_DispGraphImageRelator");
  }
  graphPtrE = graph;
  resetMemory();
}

void egc_DispGraphImageRelator::assign(const evc_CueImagePtr& image) {
  imagePtrE = image;
  resetMemory();
}

void egc_DispGraphImageRelator::resetMemory() {
  memoryE.clear();
  if (!graphPtrE || !imagePtrE || cachedPositionsE <= 0) return;
  memoryE.resize(graphPtrE->cluster().size());
  for (NodeMemory& node : memoryE) {
    node.positions.size(cachedPositionsE);
    node.displacements.size(cachedPositionsE);
    node.similarities.size(cachedPositionsE);
  }
}

egc_DispGraphImageRelator::Range egc_DispGraphImageRelator::rangeOf(
    const egc_APhBunchGraph& graph) const {
  if (ignoreHighLevelsE <= 0 && ignoreLowLevelsE <= 0) return {};
  const egc_GaborParam& bank = graph.gaborParam();
  const int32_t begin = bank.highLevelBeginIndex(ignoreHighLevelsE);
  const int32_t end = bank.lowLevelEndIndex(ignoreLowLevelsE);
  // Skipping more levels than the bank has leaves an empty range, not a negative one.
  return {true, begin, std::max(end - begin, 0)};
}

const egc_APhCue& egc_DispGraphImageRelator::jetAt(const evc_CueImage& image,
                                                   const ets_Float2DVec& position,
                                                   const Range& range) const {
  const auto* spatial = ebs_cast<egc_APhSpcCueImg>(&image);
  if (spatial && range.partial) {
    return spatial->partialCue(position.x, position.y, range.begin, range.count);
  }
  const evc_Cue& cue = image.cue(position.x, position.y);
  // The bunches compare phases: an image of magnitude jets cannot be read as one of phase jets.
  if (cue.classId().id() != egc_APhCue::staticClassId().id()) {
    throw ert_Error(
        "float egc_DispGraphImageRelator::disp( ... ) const: the image gives '%s', not egc_APhCue",
        cue.className());
  }
  return static_cast<const egc_APhCue&>(cue);
}

float egc_DispGraphImageRelator::compare(const egc_APhBunchCue& bunch, const evc_CueImage& image,
                                         const ets_Float2DVec& position, const Range& range,
                                         ets_Float2DVec& displacement) const {
  const egc_APhCue& jet = jetAt(image, position, range);
  // The bunch reads the image's jet over its own jet length.
  if (jet.size() < bunch.jetLength()) {
    throw ert_Error(
        "float egc_DispGraphImageRelator::disp( ... ) const: jets of %i entries for "
        "bunches of %i",
        jet.size(), bunch.jetLength());
  }
  const bool everyJet = fastDispFractionE == 1;
  if (!range.partial) {
    return everyJet ? bunch.disp(jet, displacement)
                    : bunch.fastDisp(jet, fastDispFractionE, displacement, rankSimsE, rankIndicesE);
  }
  return everyJet ? bunch.dispRange(jet, range.begin, range.count, displacement)
                  : bunch.fastDispRange(jet, fastDispFractionE, range.begin, range.count,
                                        displacement, rankSimsE, rankIndicesE);
}

float egc_DispGraphImageRelator::rememberedDisp(int32_t node, const ets_Float2DVec& position,
                                                ets_Float2DVec& displacement) const {
  const auto& graph = static_cast<const egc_APhBunchGraph&>(assignedGraph());
  const evc_CueImage& image = assignedImage();
  const egc_APhBunchCueArr& bunches = graph.bunches();
  NodeMemory* memory =
      node >= 0 && node < static_cast<int32_t>(memoryE.size()) ? &memoryE[node] : nullptr;
  if (memory) {
    for (int32_t i = 0; i <= memory->last; ++i) {
      if (memory->positions[i] == position) {
        displacement = memory->displacements[i];
        return memory->similarities[i];
      }
    }
  }
  const float similarity =
      compare(bunches.bunch(node), image, position, rangeOf(graph), displacement);
  if (memory) {
    // The first slots fill in order; later results replace the last one. The slots are counted
    // as they were made, since the option may have changed since.
    const int32_t entry = std::min(memory->last + 1, memory->positions.size() - 1);
    memory->positions[entry] = position;
    memory->displacements[entry] = displacement;
    memory->similarities[entry] = similarity;
    memory->last = entry;
  }
  return similarity;
}

float egc_DispGraphImageRelator::sim(const evc_Cue& graph, const evc_Cue& image) const {
  const auto& bunchGraph = ebs_checkedCast<egc_APhBunchGraph>(graph);
  return sim(bunchGraph, bunchGraph.cluster(), ebs_checkedCast<evc_CueImage>(image));
}

float egc_DispGraphImageRelator::sim(const evc_CueGraph& graph, const ege_Cluster2D& points,
                                     const evc_CueImage& image) const {
  return disp(graph, points, image, displacementsE, similaritiesE);
}

float egc_DispGraphImageRelator::disp(const evc_CueGraph& graph, const ege_Cluster2D& points,
                                      const evc_CueImage& image, ets_Float2DVecArr& displacements,
                                      ebs_FloatArr& similarities) const {
  const auto& bunchGraph = ebs_checkedCast<egc_APhBunchGraph>(graph);
  displacements.size(points.size());
  similarities.size(points.size());
  const bool assigned = graphPtrE.get() == &graph && imagePtrE.get() == &image;
  if (assigned) {
    for (int32_t i = 0; i < points.size(); ++i) {
      similarities[i] = rememberedDisp(i, points[i], displacements[i]);
    }
  } else {
    const Range range = rangeOf(bunchGraph);
    const egc_APhBunchCueArr& bunches = bunchGraph.bunches();
    for (int32_t i = 0; i < points.size(); ++i) {
      similarities[i] = compare(bunches.bunch(i), image, points[i], range, displacements[i]);
    }
  }
  float sum = 0;
  for (const float similarity : similarities) sum += similarity;
  return points.size() > 0 ? sum / points.size() : 0.f;
}

float egc_DispGraphImageRelator::sim(int32_t node, const ets_Float2DVec& position) const {
  ets_Float2DVec displacement;
  return rememberedDisp(node, position, displacement);
}

float egc_DispGraphImageRelator::disp(int32_t node, const ets_Float2DVec& position,
                                      ets_Float2DVec& displacement) const {
  return rememberedDisp(node, position, displacement);
}

}  // namespace pictor
