#include "pictor/face_toolkit/vde/local_fit.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

void vde_LocalFit::prepare(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
                           const egp_SpatialGraph& refGraph, const ege_Cluster2D& scanNodes,
                           int32_t width, int32_t height, int32_t scanWidth, int32_t scanHeight,
                           float warpScaleThreshold, bool interpolate) {
  // The input's face in model coordinates, and the model bent onto it.
  toSubImageE = egp_alt2D(inGraph, refGraph, ets_RIGID_MIRROR);
  egp_SpatialGraph aligned;
  aligned.transform(ets_Float3DAlt(toSubImageE), inGraph);
  egp_rbfMap2DInit(refGraph, aligned, mapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  expectedE = scanNodes;
  expectedE.map(mapE);
  graphE = refGraph;
  graphE.mapXY(mapE);

  // The box of the expected positions, widened on each side; the sub-image takes its size, cut
  // toward zero from the widened box's own corners.
  const ets_FloatRect box = expectedE.boundingBox();
  const float marginX = static_cast<float>(width + scanWidth) / 2 + 1;
  const float marginY = static_cast<float>(height + scanHeight) / 2 + 1;
  const ets_Float2DVec corner(box.x1() - marginX, box.y1() - marginY);
  const ets_Float2DVec farCorner(box.x2() + marginX, box.y2() + marginY);
  expectedE.translate(-corner);
  graphE.translate2D(-corner);
  toSubImageE.vec = toSubImageE.vec - corner;
  const auto subWidth = static_cast<int32_t>(farCorner.x - corner.x);
  const auto subHeight = static_cast<int32_t>(farCorner.y - corner.y);
  eim_filterWarp(subImageE, image, toSubImageE, std::max(subWidth, 0), std::max(subHeight, 0),
                 warpBufferE, warpScaleThreshold, interpolate);

  detectedE = expectedE;
  activitiesE.size(expectedE.size());
  activitiesE.fill(-1);
}

void vde_LocalFit::rejectOutliers(float distance) {
  if (distance <= 0 || expectedE.size() == 0) return;
  const ets_Float2DAlt fit = expectedE.alt(detectedE, ets_RIGID_MIRROR);
  for (int32_t i = 0; i < expectedE.size(); ++i) {
    const ets_Float2DVec offset = detectedE[i] - fit * expectedE[i];
    if (offset.x * offset.x + offset.y * offset.y > distance * distance) activitiesE[i] = -1;
  }
}

float vde_LocalFit::fit(const egp_SpatialGraph& inGraph, const Options& options,
                        egp_SpatialGraph& outGraph) {
  const int32_t n = expectedE.size();
  ege_Cluster2D from;
  ege_Cluster2D to;
  if (options.resetUndetected) {
    from = expectedE;
    to = detectedE;
    for (int32_t i = 0; i < n; ++i) {
      if (activitiesE[i] < 0) to[i] = expectedE[i];
    }
  } else {
    // The better half, and every further node that was found.
    std::vector<int32_t> ranks(n);
    std::iota(ranks.begin(), ranks.end(), 0);
    std::stable_sort(ranks.begin(), ranks.end(),
                     [this](int32_t a, int32_t b) { return activitiesE[a] > activitiesE[b]; });
    int32_t kept = n / 2;
    while (kept < n && activitiesE[ranks[kept]] >= 0) ++kept;
    for (int32_t i = 0; i < kept; ++i) {
      from.append(expectedE[ranks[i]]);
      to.append(detectedE[ranks[i]]);
    }
  }

  int32_t found = 0;
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (activitiesE[i] >= 0) {
      ++found;
      sum += activitiesE[i];
    }
  }
  const double mean = found > 0 ? sum / found : 1.0;
  // A model without scan nodes found nothing: 0, where the ratio would be 0 / 0.
  const auto confidence = n > 0 ? static_cast<float>((found - (1 - mean)) / n) : 0.0f;

  bend(from, to, inGraph, options.keepInputNodes, outGraph);
  return confidence;
}

void vde_LocalFit::bend(const ege_Cluster2D& from, const ege_Cluster2D& to,
                        const egp_SpatialGraph& inGraph, bool keepInputNodes,
                        egp_SpatialGraph& outGraph) {
  mapE.type(ege_RBF_LINEAR);
  mapE.altType(ets_RIGID_MIRROR);
  mapE.srcCluster(from, true);
  mapE.dstCluster(to, true);
  mapE.init();
  egp_SpatialGraph result = graphE;
  result.mapXY(mapE);
  ets_Float2DAlt back = toSubImageE;
  result.mapXY(back.invert());

  if (keepInputNodes) {
    for (const egp_SpatialNode& node : inGraph.nodes()) {
      if (!result.findNode(node.idE)) result.appendNode() = node;
    }
  }
  outGraph = result;
}

void vde_writeNodeLines(esm_OutStream& out, const ege_Cluster2D& nodes,
                        std::initializer_list<const ebs_StringList*> strings) {
  out.field("nodes = ", nodes.size());
  for (int32_t i = 0; i < nodes.size(); ++i) {
    for (const ebs_StringList* list : strings) out << (*list)[i] << " ";
    out.field("", nodes[i]);
  }
}

void vde_readNodeLines(esm_InStream& in, ege_Cluster2D& nodes,
                       std::initializer_list<ebs_StringList*> strings) {
  nodes.size(0);
  for (ebs_StringList* list : strings) list->clear();
  const auto readNode = [&] {
    for (ebs_StringList* list : strings) list->append(in.value<ebs_String>());
    nodes.append(in.value<ets_Float2DVec>());
  };
  if (in.match("scan nodes:")) {
    while (!in.matchOrEnd("end_of_nodes")) readNode();
    return;
  }
  in.expect("nodes =");
  const int32_t count = in.readCount();
  for (int32_t i = 0; i < count; ++i) readNode();
}

std::vector<int32_t> vde_namedNodes(const ebs_StringList& names) {
  std::vector<int32_t> kept;
  for (int32_t i = 0; i < names.size(); ++i) {
    if (!(names[i] == "-")) kept.push_back(i);
  }
  return kept;
}

void vde_keepNodes(const std::vector<int32_t>& kept, ege_Cluster2D& nodes,
                   std::initializer_list<ebs_StringList*> strings) {
  ege_Cluster2D keptNodes;
  for (int32_t i : kept) keptNodes.append(nodes[i]);
  nodes = keptNodes;
  for (ebs_StringList* list : strings) {
    ebs_StringList keptStrings;
    for (int32_t i : kept) keptStrings.append((*list)[i]);
    *list = keptStrings;
  }
}

ebs_ObjectArr vde_keptElements(const ebs_ObjectCollection& elements,
                               const std::vector<int32_t>& kept) {
  ebs_ObjectArr result;
  for (int32_t i : kept) {
    ebs_ObjectRef& element = result.append();
    if (i < elements.size()) element.setClone(elements.objectPtr(i).get());
  }
  return result;
}

}  // namespace pictor
