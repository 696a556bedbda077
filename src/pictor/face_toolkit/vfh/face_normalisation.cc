#include "pictor/face_toolkit/vfh/face_normalisation.h"

#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "pictor/face_toolkit/vfr/feature_vector_creators.h"
#include "pictor/face_toolkit/vfs/image_projector.h"

namespace pictor {
namespace {

constexpr ets_AltType kAlignment = ets_RIGID_MIRROR;

// The reference bent so that its landmarks lie where the face's do, once the face is aligned to it.
void bendOntoFace(egp_SpatialGraph& work, const egp_SpatialGraph& landmarks) {
  egp_SpatialGraph aligned(landmarks);
  aligned.mapXY(egp_alt2D(landmarks, work, kAlignment));
  work.mapXY(egp_rbfMap2D(work, aligned, kAlignment, ege_RBF_THIN_PLATE_SPLINE));
}

void scaleToEyeDistance(egp_SpatialGraph& work, float eyeDistance, const char* signature) {
  const float distance = vfr_eyeDistance(work);
  if (distance == -1) throw ert_Error("%s:\nreference graph has no eye nodes", signature);
  // Eye nodes at one place would scale the reference by D / 0, an infinite frame.
  if (!(distance > 0)) throw ert_Error("%s:\nreference graph's eye nodes coincide", signature);
  work.scale(eyeDistance / distance, work.center(), work);
}

const egp_SpatialNode& nodeWithId(const egp_SpatialGraph& graph, int32_t id,
                                  const char* signature) {
  const egp_SpatialNode* node = graph.findNode(id);
  if (!node) throw ert_Error("%s:\nreference graph has no node with id %i", signature, id);
  return *node;
}

// Moves the graph so that the region starts at (0, 0), and returns the region's size.
ets_Float2DVec takeRegion(egp_SpatialGraph& work, const vfh_Region& region, const char* signature) {
  if (region.rule == vfh_Region::kCorners) {
    const ets_Float3DVec upperLeft = nodeWithId(work, region.upperLeftId, signature).posE;
    const ets_Float3DVec lowerRight = nodeWithId(work, region.lowerRightId, signature).posE;
    work.translate3D(ets_Float3DVec(-upperLeft.x, -upperLeft.y, 0));
    return ets_Float2DVec(lowerRight.x - upperLeft.x, lowerRight.y - upperLeft.y);
  }
  const ebs_BitField mask = vfh_nodeMask(region.patchBit);
  if (work.indexArr(mask).size() == 0) {
    throw ert_Error("%s:\nreference graph has no patch nodes", signature);
  }
  const auto half = static_cast<float>(region.patchWidth / 2);
  const ets_FloatRect box = work.boundingBox(mask);
  work.translate3D(ets_Float3DVec(half - box.vecMin.x, half - box.vecMin.y, 0));
  return ets_Float2DVec(box.vecMax.x - box.vecMin.x + 2 * half,
                        box.vecMax.y - box.vecMin.y + 2 * half);
}

int32_t pixels(float extent) { return base::SaturatingCast<int32_t>(extent); }

}  // namespace

ebs_BitField vfh_nodeMask(int32_t bit) {
  return bit == -1 ? ebs_BitField::all() : ebs_BitField::bit(static_cast<uint32_t>(bit));
}

bool vfh_prepareFace(epi_CommonDCR& carrier, const ebs_ObjectRef& landmarker, float minConfidence,
                     float minEyeDistance) {
  if (!landmarker.empty()) {
    const auto& module = landmarker.object<epi_Module>();
    module.in(carrier);
    carrier = module.out();
  }
  const bool unsure = minConfidence != -1 && carrier.confidence() < minConfidence;
  const bool small = !unsure && minEyeDistance != -1 &&
                     vfr_eyeDistance(carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH)) < minEyeDistance;
  if (!unsure && !small) return true;
  carrier.remove(epi_MAIN_VISUAL_CUE);
  return false;
}

vfh_NormalisedFace vfh_normaliseFace(const epi_CommonDCR& carrier, const ebs_ObjectRef& reference,
                                     float eyeDistance, bool warpImage, const vfh_Region& region,
                                     const char* signature) {
  const auto& picture = ebs_checkedCast<eim_ByteImage>(carrier.item(epi_MAIN_BYTE_IMAGE));
  const egp_SpatialGraph& landmarks = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  // Without a reference graph there are no eye nodes either, and it is refused as such.
  const auto* referenceGraph = reference.as<egp_SpatialGraph>();
  if (!referenceGraph) throw ert_Error("%s:\nreference graph has no eye nodes", signature);

  vfh_NormalisedFace face{eim_ByteImage(), *referenceGraph};
  egp_SpatialGraph& work = face.graph;
  const bool rigid = !warpImage;
  if (rigid && region.rule == vfh_Region::kCorners && region.warpGraph) {
    bendOntoFace(work, landmarks);
  }
  scaleToEyeDistance(work, eyeDistance, signature);
  const ets_Float2DVec extent = takeRegion(work, region, signature);
  int32_t width = pixels(extent.x);
  int32_t height = pixels(extent.y);
  if (rigid && region.rule == vfh_Region::kPatchBox) {
    // The rigid picture keeps a margin of half a patch around the box.
    const auto half = static_cast<float>(region.patchWidth / 2);
    work.translate3D(ets_Float3DVec(half, half, 0));
    width = pixels(static_cast<float>(width) + region.patchWidth);
    height = pixels(static_cast<float>(height) + region.patchWidth);
  }
  // Corners that cross or coincide leave a region of negative or no size: the warp would be asked
  // for an image of that size, and a template of no pixels would match nothing. It is refused.
  if (width < 1 || height < 1) {
    throw ert_Error("%s:\ntemplate region of %i x %i pixels", signature, width, height);
  }

  face.picture = vfs_warpFace(picture, landmarks, work, warpImage, width, height);
  if (rigid && region.rule == vfh_Region::kPatchBox) {
    // The patch nodes follow the face's own shape in the rigidly warped picture.
    bendOntoFace(work, landmarks);
  }
  return face;
}

void vfh_storeCue(epi_CommonDCR& carrier, const evc_Cue& cue) {
  evc_IdCue stored;
  stored.idE = carrier.imageID();
  stored.cueRefE = cue;
  carrier.setObject(epi_MAIN_VISUAL_CUE, stored);
}

ets_Int2DVec vfh_patchCentre(const ets_Float3DVec& position) {
  const auto round = [](float value) {
    return static_cast<int16_t>(base::SaturatingCast<int32_t>(std::nearbyint(value)));
  };
  return ets_Int2DVec(round(position.x), round(position.y));
}

}  // namespace pictor
