// The face normalisation that the Gabor converter and the jet creators share: the face's landmark
// graph is fitted onto a reference graph placed in a square work picture, the picture is warped
// there, and the reference is bent onto the landmarks so that its nodes sit where the face's
// features are. Jets are then taken at the bent reference's nodes.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/egc/cue_images.h"
#include "pictor/face_toolkit/egc/gabor_param.h"
#include "pictor/face_toolkit/egc/hom_cue_arrs.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

struct vfr_AlignedFace {
  eim_ByteImage picture;   // the work picture
  egp_SpatialGraph graph;  // the reference bent onto the landmarks, in the work picture
};

// The rigid fit (which may mirror) of the landmarks onto the reference warps the picture into a
// width x height work picture; a linear radial-basis warp from the reference to the fitted
// landmarks then bends the reference, nodes that the landmarks lack included. The errors are
// those of the fits.
vfr_AlignedFace vfr_alignFace(const eim_ByteImage& picture, const egp_SpatialGraph& landmarks,
                              const egp_SpatialGraph& reference, int32_t width, int32_t height);

// Equalises the picture's histogram inside the bounding box of the graph's nodes, in place.
void vfr_equalizeFace(eim_ByteImage& picture, const egp_SpatialGraph& graph);

// Tones the background down outside the polygon around the graph's nodes, in place.
void vfr_suppressBackground(eim_ByteImage& picture, const egp_SpatialGraph& graph);

// The nodes that a flag bit selects: all nodes for -1, none for a bit of 32 or more.
ebs_BitField vfr_nodeMask(int32_t bit);

// The jets of the bank at the selected nodes of the graph, in node order.
void vfr_extractJets(const eim_ByteImage& picture, const egc_GaborParam& bank,
                     const egp_SpatialGraph& graph, ebs_BitField mask, egc_APhHomCueArr& jets);

// A phase's 16-bit units in radians: units * pi / 32768, multiplied in double and rounded once,
// so that every phase gives the float nearest to its angle.
constexpr double vfr_kRadiansPerPhaseUnit = 9.587379924285257e-05;
constexpr float vfr_phaseRadians(int32_t units) {
  return static_cast<float>(units * vfr_kRadiansPerPhaseUnit);
}

}  // namespace pictor
