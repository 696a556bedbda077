#include "pictor/face_toolkit/vtr/interfaces.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(vtr_Range);
EBS_DEFINE_ABSTRACT_CLASS(vtr_Flow);
EBS_DEFINE_ABSTRACT_CLASS(vtr_Revisor);

void vtr_Range::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("min = ", &Self::minE);
  s.field("max = ", &Self::maxE);
  s.equalsDerived();
  s.reader(&Self::readAnyForm);
}

void vtr_Range::readAnyForm(esm_InStream& in) {
  if (in.isText() && in.match("[")) {
    in >> minE;
    in.expect(",");
    in >> maxE;
    in.expect("]");
    return;
  }
  readListed(in);
}

void vtr_Flow::describe(ebs_Schema<Self>&) {}
void vtr_Revisor::describe(ebs_Schema<Self>&) {}

float vtr_plainSim(const egp_SpatialGraph& graph1, const egp_SpatialGraph& graph2) {
  const int32_t count = graph1.nodeCount();
  if (graph2.nodeCount() != count) {
    throw ert_Error(
        "%s:\ngraphs differ in size",
        "float vtr_plainSim( const egp_SpatialGraph& g1A, const egp_SpatialGraph& g2A )");
  }
  if (count == 0) return 0;

  // Nodes pair by index; only x and y count.
  double center1[2] = {};
  double center2[2] = {};
  for (int32_t i = 0; i < count; ++i) {
    center1[0] += graph1.node(i).posE.x;
    center1[1] += graph1.node(i).posE.y;
    center2[0] += graph2.node(i).posE.x;
    center2[1] += graph2.node(i).posE.y;
  }
  for (double* center : {center1, center2}) {
    center[0] /= count;
    center[1] /= count;
  }
  const auto square = [](double x, double y) { return x * x + y * y; };
  double spread1 = 0;
  double spread2 = 0;
  double distance = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ets_Float3DVec& p = graph1.node(i).posE;
    const ets_Float3DVec& q = graph2.node(i).posE;
    spread1 += square(p.x - center1[0], p.y - center1[1]);
    spread2 += square(q.x - center2[0], q.y - center2[1]);
    distance += square(p.x - q.x, p.y - q.y);
  }
  const double smaller = std::sqrt(std::min(spread1, spread2) / count);
  const double sum = std::sqrt(distance / count) + smaller;
  return sum > 0 ? static_cast<float>(smaller / sum) : 0.0f;
}

}  // namespace pictor
