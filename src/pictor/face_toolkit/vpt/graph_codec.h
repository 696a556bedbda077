// The landmark graph of a pre-cue in packed form. For N nodes the packed bytes are N as a biased
// field (entropy_coders.h) and 9 + 5N words as biased fields of stride P = 9 + 5N from byte 4 on
// (byte b of word k at 4 + k + bP): the principal matrix row by row times 65536, then the x, the
// y and the z of all nodes times 256, their ids, and their flag words without bit 31. The packed
// bytes are then run-length coded. Edges are not kept.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {

// Throws ert_Error for a graph with edges.
void vpt_graphEncode(const egp_SpatialGraph& graph, ebs_ByteArr& out);
// Throws ert_Error for what the run-length decoder refuses and for packed bytes of another length
// than their node count gives ("size mismatch"). Every node comes back with bit 31 of its flags
// set, as nodes always have it.
egp_SpatialGraph vpt_graphDecode(const ebs_ByteArr& in);

}  // namespace pictor
