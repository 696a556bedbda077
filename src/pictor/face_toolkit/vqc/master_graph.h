// The three-dimensional landmark model that a compact converter gives its default pre-template
// creator as the reference face: 68 landmarks, the eye centres 2 apart on the x axis, y pointing
// down the face and z away from the viewer.
#pragma once

#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {

egp_SpatialGraph vqc_masterGraph();

}  // namespace pictor
