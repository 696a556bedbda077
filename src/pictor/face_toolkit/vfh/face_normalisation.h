// What the template converters share: they run after a face finder and a landmarker, warp the
// face into the frame of a reference graph scaled to a fixed eye distance, and store what they
// make of the warped face as the carrier's visual cue.
#pragma once

#include <cstdint>
#include <type_traits>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/common_dcr.h"
#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

// How the template's region is taken from the scaled reference graph.
struct vfh_Region {
  enum Rule { kCorners, kPatchBox };
  Rule rule = kCorners;
  // kCorners: the nodes with these ids are the upper-left and lower-right corners. Before a rigid
  // warp the reference may first be bent onto the face's landmarks.
  int32_t upperLeftId = 0;
  int32_t lowerRightId = 0;
  bool warpGraph = false;
  // kPatchBox: the box around the patch nodes (flag `patchBit`, all nodes for -1), widened by
  // half the patch width on every side.
  int32_t patchWidth = 0;
  int32_t patchBit = -1;

  static vfh_Region corners(int32_t upperLeftId, int32_t lowerRightId, bool warpGraph) {
    return {kCorners, upperLeftId, lowerRightId, warpGraph, 0, -1};
  }
  static vfh_Region patchBox(int32_t patchWidth, int32_t patchBit) {
    return {kPatchBox, 0, 0, false, patchWidth, patchBit};
  }
};

// The face in the template's frame: the warped picture, and the reference graph T as it lies on
// it. With a patch box, T's patch nodes also follow the face's own landmark shape unless the
// picture was warped through the radial-basis map.
struct vfh_NormalisedFace {
  eim_ByteImage picture;
  egp_SpatialGraph graph;
};

// The mask of a node flag; -1 selects every node.
ebs_BitField vfh_nodeMask(int32_t bit);

// Runs the landmarker, if one is set, on the carrier, which becomes its result. Then applies the
// gates (-1 for none): a face below the confidence, or else with eyes closer than the distance,
// loses its visual cue and the answer is false.
bool vfh_prepareFace(epi_CommonDCR& carrier, const ebs_ObjectRef& landmarker, float minConfidence,
                     float minEyeDistance);

// Warps the carrier's face onto the reference graph scaled to `eyeDistance`: through the
// radial-basis map from T to the landmarks with `warpImage`, else by the rigid fit of the
// landmarks onto T. Throws, with the converter's signature, for a reference graph without eye
// nodes or with coinciding ones, for missing corner nodes, no patch nodes and an empty region.
vfh_NormalisedFace vfh_normaliseFace(const epi_CommonDCR& carrier, const ebs_ObjectRef& reference,
                                     float eyeDistance, bool warpImage, const vfh_Region& region,
                                     const char* signature);

// Stores the template under the carrier's image id as its visual cue.
void vfh_storeCue(epi_CommonDCR& carrier, const evc_Cue& cue);

// The pixel positions of a patch centre: rounded, halves to the even neighbour, kept to 16 bits.
ets_Int2DVec vfh_patchCentre(const ets_Float3DVec& position);

// The section of side `side` from (x, y) on, as an image of the same or another pixel type, cut
// by the images' section copy: where it leaves the image, the nearest edge pixel is repeated.
template <class Section = void, class Image>
auto vfh_section(const Image& image, int32_t x, int32_t y, int32_t side) {
  std::conditional_t<std::is_void_v<Section>, Image, Section> section;
  section.copy(image, ets_IntRect(x, y, x + side, y + side));
  return section;
}

}  // namespace pictor
