#include "pictor/face_toolkit/vde/graph_measures.h"

#include <cmath>
#include <optional>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(vde_RefDistance);
EBS_DEFINE_CLASS(vde_BoxParam);

void vde_RefDistance::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("id1 =  ", &Self::id1E);
  s.field("id2 =  ", &Self::id2E);
  s.field("value = ", &Self::valueE);
}

// A node fills at most one of the two positions, the first one first.
float vde_RefDistance::distance(const egp_SpatialGraph& graph) const {
  std::optional<ets_Float3DVec> first;
  std::optional<ets_Float3DVec> second;
  for (const egp_SpatialNode& node : graph.nodes()) {
    if (node.idE == id1E) {
      first = node.posE;
    } else if (node.idE == id2E) {
      second = node.posE;
    }
    if (first && second) break;
  }
  if (!first || !second) return -1;
  const double dx = first->x - second->x;
  const double dy = first->y - second->y;
  const double dz = first->z - second->z;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

void vde_BoxParam::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.custom(
      [](const Self& self, esm_OutStream& out) {
        out.field("aspect ratio = ", self.aspectRatioE);
        out.field("scale =        ", self.scaleE);
        out.field("offset =       ", self.offsetE);
        out.field("pose offset =  ", self.poseOffsetE);
      },
      &Self::readFields);
  s.copied(&Self::aspectRatioE);
  s.copied(&Self::scaleE);
  s.copied(&Self::offsetE);
  s.copied(&Self::poseOffsetE);
}

void vde_BoxParam::readFields(esm_InStream& in, int32_t version) {
  if (!in.isText()) {
    in >> aspectRatioE >> scaleE >> offsetE;
    if (version >= 101) in >> poseOffsetE;
    return;
  }
  const bool braced = in.match("{");
  in.field("aspect ratio =", aspectRatioE);
  in.field("scale =", scaleE);
  in.field("offset =", offsetE);
  if (in.match("pose offset =")) in >> poseOffsetE;
  if (braced) in.expect("}");
}

ets_FloatRect vde_BoxParam::box(const egp_SpatialGraph& graph) const {
  const int32_t count = graph.nodeCount();
  if (count == 0) return {};
  ets_Float3DVec center = graph.center();
  float squares = 0;
  for (const egp_SpatialNode& node : graph.nodes()) {
    const ets_Float3DVec d = node.posE - center;
    squares += d * d;
  }
  const float spread = static_cast<float>(std::sqrt(static_cast<double>(squares / count)));
  const float extent = spread * scaleE;
  const float width = extent * aspectRatioE;
  const float height = extent / aspectRatioE;
  center.x += extent * offsetE.x;
  center.y += extent * offsetE.y;
  const ets_Float3DVec turned = graph.principalMatE * poseOffsetE;
  center.x += extent * turned.x;
  center.y += extent * turned.y;
  const double halfWidth = width / 2.0;
  const double halfHeight = height / 2.0;
  return {static_cast<float>(center.x - halfWidth), static_cast<float>(center.y - halfHeight),
          static_cast<float>(center.x + halfWidth), static_cast<float>(center.y + halfHeight)};
}

}  // namespace pictor
