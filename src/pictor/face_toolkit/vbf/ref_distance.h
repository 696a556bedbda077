// The face size that the scan detectors measure: the distance between two landmarks of a graph.
#pragma once

#include <cstdint>

namespace pictor {

class egp_SpatialGraph;

// The distance in x and y between the nodes with these ids, walking the nodes in order until
// both are found; -1 when either is missing (equal ids never find both).
float vbf_refDistance(const egp_SpatialGraph& graph, int32_t firstId, int32_t secondId);

}  // namespace pictor
