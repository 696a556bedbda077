#include "pictor/face_toolkit/vtp/symmetry.h"

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/local_detectors.h"

namespace pictor {

ebs_ObjectISet vtp_symmetryMap(const ebs_IntAssoc& nodeRegistry) {
  ebs_ObjectISet map;
  for (int32_t position = 0; position < nodeRegistry.size(); ++position) {
    const ebs_String& name = nodeRegistry.stringAt(position);
    if (!name.contains("Left")) continue;
    if (name.contains("####")) {
      throw ert_Error("%s:\npartial string '####' is used as indentifyer in node registry",
                      "ebs_ObjectISet vtp_symmetryMap( const ebs_IntAssoc& nodeRegistryA )");
    }
    int32_t partnerId = 0;
    if (!nodeRegistry.key(vde_mirroredName(name), partnerId)) continue;
    const int32_t id = nodeRegistry.keyAt(position);
    map.set(id, ebs_IntObj(partnerId));
    map.set(partnerId, ebs_IntObj(id));
  }
  return map;
}

int32_t vtp_mappedId(const ebs_ObjectISet& symMap, int32_t id) {
  if (!symMap.contains(id) || symMap.objectRef(id).empty()) return id;
  return symMap.toInt32(id);
}

void vtp_mapIds(egp_SpatialGraph& graph, const ebs_ObjectISet& symMap) {
  for (egp_SpatialNode& node : graph.nodes()) node.idE = vtp_mappedId(symMap, node.idE);
}

void vtp_mirror(egp_SpatialGraph& graph, int32_t xA, const ebs_ObjectISet& symMap) {
  vtp_mapIds(graph, symMap);
  for (egp_SpatialNode& node : graph.nodes()) node.posE.x = xA - node.posE.x;
  ets_Float3DMat& m = graph.principalMatE;
  m.m[0][1] = -m.m[0][1];
  m.m[0][2] = -m.m[0][2];
  m.m[1][0] = -m.m[1][0];
  m.m[2][0] = -m.m[2][0];
}

}  // namespace pictor
