#include "pictor/face_toolkit/evc/graph_image_relators.h"

#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

float meanOrZero(const ebs_FloatArr& values) { return values.empty() ? 0 : values.mean(); }

}  // namespace

EBS_DEFINE_CLASS(evc_GraphImageRelator);

void evc_GraphImageRelator::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelled);
  s.copied(&Self::graphPtrE);
  s.copied(&Self::imagePtrE);
}

bool evc_GraphImageRelator::cue1ClassOk(const ebs_ClassId& classId) const {
  return classId.isDerivedFrom(evc_CueGraph::staticClassId());
}

bool evc_GraphImageRelator::cue2ClassOk(const ebs_ClassId& classId) const {
  return classId.isDerivedFrom(evc_CueImage::staticClassId());
}

const evc_CueGraph& evc_GraphImageRelator::assignedGraph() const {
  if (!graphPtrE) throw ert_Error("%s: no graph is assigned", className());
  return *graphPtrE;
}

const evc_CueImage& evc_GraphImageRelator::assignedImage() const {
  if (!imagePtrE) throw ert_Error("%s: no image is assigned", className());
  return *imagePtrE;
}

float evc_GraphImageRelator::sim(const evc_Cue& graph, const evc_Cue& image) const {
  const auto& model = ebs_checkedCast<evc_CueGraph>(graph);
  return sim(model, model.cluster(), ebs_checkedCast<evc_CueImage>(image));
}

float evc_GraphImageRelator::sim(const evc_CueGraph& graph, const ege_Cluster2D& points,
                                 const evc_CueImage& image) const {
  image.simArr(graph.cueCollection(), points, simArrE);
  if (!graph.integratorRefE) return meanOrZero(simArrE);
  return graph.integratorRefE.object<evc_Integrator>().integrate(simArrE);
}

float evc_GraphImageRelator::sim(const ege_Cluster2D& points) const {
  return sim(assignedGraph(), points, assignedImage());
}

float evc_GraphImageRelator::sim(int32_t node, const ets_Float2DVec& position) const {
  const evc_Cue& cue = assignedGraph().cueCollection().cue(node);
  return cue.sim(assignedImage().cue(position.x, position.y));
}

float evc_GraphImageRelator::disp(const evc_CueGraph& graph, const ege_Cluster2D& points,
                                  const evc_CueImage& image, ets_Float2DVecArr& displacements,
                                  ebs_FloatArr& similarities) const {
  const evc_CueCollection& cues = graph.cueCollection();
  displacements.size(points.size());
  similarities.size(points.size());
  for (int32_t i = 0; i < points.size(); ++i) {
    similarities[i] = nodeDisp(i, cues.cue(i), points[i], image, displacements[i]);
  }
  return meanOrZero(similarities);
}

float evc_GraphImageRelator::disp(const ege_Cluster2D& points, ets_Float2DVecArr& displacements,
                                  ebs_FloatArr& similarities) const {
  return disp(assignedGraph(), points, assignedImage(), displacements, similarities);
}

float evc_GraphImageRelator::disp(ets_Float2DVecArr& displacements,
                                  ebs_FloatArr& similarities) const {
  return disp(assignedGraph().cluster(), displacements, similarities);
}

float evc_GraphImageRelator::disp(int32_t node, const ets_Float2DVec& position,
                                  ets_Float2DVec& displacement) const {
  const evc_Cue& cue = assignedGraph().cueCollection().cue(node);
  return nodeDisp(node, cue, position, assignedImage(), displacement);
}

float evc_GraphImageRelator::nodeDisp(int32_t, const evc_Cue& cue, const ets_Float2DVec& position,
                                      const evc_CueImage& image,
                                      ets_Float2DVec& displacement) const {
  return cue.disp(image.cue(position.x, position.y), displacement);
}

EBS_DEFINE_CLASS(evc_ScanDispGraphImageRelator);

void evc_ScanDispGraphImageRelator::describe(ebs_Schema<Self>& s) {
  s.version(101, ebs_VersionForm::kLabelled);
  s.field("scan width = ", &Self::scanWidthE);
  s.field("scan step =  ", &Self::scanStepE);
  s.field("use cache = ", &Self::useCacheE).since(101);
  s.afterChange(&Self::resetCache);
}

void evc_ScanDispGraphImageRelator::assign(const evc_CueGraphPtr& graph) {
  Base::assign(graph);
  resetCache();
}

void evc_ScanDispGraphImageRelator::assign(const evc_CueImagePtr& image) {
  Base::assign(image);
  resetCache();
}

void evc_ScanDispGraphImageRelator::resetCache() {
  cacheE.size(0);
  if (!useCacheE || !graphPtrE || !imagePtrE || scanStepE != 1 || !(scanWidthE > 0) ||
      imagePtrE->scanCacheBlocked()) {
    return;
  }
  gridSideE = base::SaturatingCast<int32_t>(std::ceil(scanWidthE));
  cacheE.size(graphPtrE->cluster().size());
  for (NodeCache& cache : cacheE) cache.best = {};
}

float evc_ScanDispGraphImageRelator::nodeDisp(int32_t node, const evc_Cue& cue,
                                              const ets_Float2DVec& position,
                                              const evc_CueImage& image,
                                              ets_Float2DVec& displacement) const {
  const Match best = cacheE.empty() ? scan(cue, position, image)
                                    : scanWithCache(cacheE.at(node), cue, position, image);
  displacement = best.displacement;
  return best.similarity;
}

float evc_ScanDispGraphImageRelator::nextCoordinate(float coordinate) const {
  const float next = coordinate + scanStepE;
  if (next > coordinate) return next;
  throw ert_Error("%s: scan step %g does not advance the scan", className(), scanStepE);
}

evc_ScanDispGraphImageRelator::Match evc_ScanDispGraphImageRelator::scan(
    const evc_Cue& cue, const ets_Float2DVec& position, const evc_CueImage& image) const {
  Match best{cue.sim(image.cue(position.x, position.y)), {}};
  const float reach = scanWidthE / 2;
  for (float y = position.y - reach; y < position.y + reach; y = nextCoordinate(y)) {
    for (float x = position.x - reach; x < position.x + reach; x = nextCoordinate(x)) {
      const float similarity = cue.sim(image.cue(x, y));
      if (similarity > best.similarity) best = {similarity, ets_Float2DVec(x, y) - position};
    }
  }
  return best;
}

evc_ScanDispGraphImageRelator::Match evc_ScanDispGraphImageRelator::scanWithCache(
    NodeCache& cache, const evc_Cue& cue, const ets_Float2DVec& position,
    const evc_CueImage& image) const {
  const ets_Float2DVec corner = position - ets_Float2DVec(scanWidthE / 2, scanWidthE / 2);
  const ets_Int2DVec origin = ets_Int2DVec().import(corner, ebs_CONV_ROUND);
  const bool hasLastScan = cache.best.similarity != 0;
  if (hasLastScan && origin == cache.origin) return cache.best;

  // The cells that the last scan covered, in this scan's columns and rows.
  const ets_Int2DVec lastCorner = cache.origin - origin;
  const int32_t lastSide = hasLastScan ? gridSideE : 0;
  const ets_IntRect known(lastCorner, lastCorner + ets_Int2DVec(lastSide, lastSide));

  Match best{cue.sim(image.cue(position.x, position.y)), {}};
  scratchGridE.size(ert_sizeProduct(gridSideE, gridSideE));
  for (int32_t row = 0; row < gridSideE; ++row) {
    for (int32_t column = 0; column < gridSideE; ++column) {
      const ets_Float2DVec point = corner + ets_Float2DVec(column, row);
      const float similarity =
          known.contains(column, row)
              ? cache.grid[(row - known.y1()) * gridSideE + (column - known.x1())]
              : cue.sim(image.cue(point.x, point.y));
      scratchGridE[row * gridSideE + column] = similarity;
      if (similarity > best.similarity) best = {similarity, point - position};
    }
  }
  cache.best = best;
  cache.origin = origin;
  cache.grid.swap(scratchGridE);
  return best;
}

}  // namespace pictor
