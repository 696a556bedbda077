// Left and right landmarks: the map between their node ids, read from the landmark names, and the
// mirroring of graphs by it.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"

namespace pictor {

class ebs_IntAssoc;
class egp_SpatialGraph;

// Maps the id of each name with "Left" to the id of the same name with "Right", and back. Names
// without a partner add nothing. Throws for a "Left" name that holds "####".
ebs_ObjectISet vtp_symmetryMap(const ebs_IntAssoc& nodeRegistry);

// The id that the map gives, or the id itself when the map has none for it.
int32_t vtp_mappedId(const ebs_ObjectISet& symMap, int32_t id);

// Renames the graph's nodes by the map.
void vtp_mapIds(egp_SpatialGraph& graph, const ebs_ObjectISet& symMap);

// Renames by the map, mirrors every x to xA - x, and mirrors the pose: S M S, S = diag(-1, 1, 1).
void vtp_mirror(egp_SpatialGraph& graph, int32_t xA, const ebs_ObjectISet& symMap);

}  // namespace pictor
