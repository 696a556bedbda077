#include "pictor/face_toolkit/vfh/converters.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "pictor/face_toolkit/vfh/bit_img_cue.h"
#include "pictor/face_toolkit/vfh/face_normalisation.h"
#include "pictor/face_toolkit/vfs/image_projector.h"

namespace pictor {

// ---- vfh_BitImgConverter

EBS_DEFINE_CLASS(vfh_BitImgConverter);

void vfh_BitImgConverter::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("lm ref =        ", &Self::lmRefE);
  s.field("ref graph =     ", &Self::refGraphE);
  s.field("eye distance =  ", &Self::eyeDistanceE);
  s.field("warp image =    ", &Self::warpImageE);
  s.field("warp graph =    ", &Self::warpGraphE);
  s.field("ulc id =        ", &Self::ulcIdE);
  s.field("llc id =        ", &Self::llcIdE);
  s.field("filter radius = ", &Self::filterRadiusE);
  s.field("store graph = ", &Self::storeGraphE);
  s.field("min eye distance = ", &Self::minEyeDistanceE).since(101);
  s.field("min confidence = ", &Self::minConfidenceE).since(102);
}

void vfh_BitImgConverter::resolveFileRefs() {
  lmRefE.resolveFileRefs();
  refGraphE.resolveFileRefs();
}

void vfh_BitImgConverter::inProcess() const {
  static const char* const kSignature = "void vfh_BitImgConverter::inProcess() const";
  epi_CommonDCR& carrier = inputDCR();
  if (!vfh_prepareFace(carrier, lmRefE, minConfidenceE, minEyeDistanceE)) return;
  const vfh_NormalisedFace face =
      vfh_normaliseFace(carrier, refGraphE, eyeDistanceE, warpImageE,
                        vfh_Region::corners(ulcIdE, llcIdE, warpGraphE), kSignature);

  vfh_BitImgCue cue;
  cue.create(face.picture, filterRadiusE);
  if (storeGraphE) cue.refGraphE = face.graph;
  vfh_storeCue(carrier, cue);
}

// ---- vfh_AdvancedConverter

EBS_DEFINE_CLASS(vfh_AdvancedConverter);

void vfh_AdvancedConverter::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("lm ref =       ", &Self::lmRefE);
  s.field("ref graph =    ", &Self::refGraphE);
  s.field("eye distance = ", &Self::eyeDistanceE);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch bit =    ", &Self::patchBitE);
  s.field("warp image =   ", &Self::warpImageE);
  s.field("local vec map =  ", &Self::localVecMapE);
  s.field("global vec map = ", &Self::globalVecMapE);
}

void vfh_AdvancedConverter::resolveFileRefs() {
  lmRefE.resolveFileRefs();
  refGraphE.resolveFileRefs();
  localVecMapE.resolveFileRefs();
  globalVecMapE.resolveFileRefs();
}

namespace {

ets_FloatVec mappedBy(const ebs_ObjectRef& map, const ets_FloatVec& vec, const char* signature) {
  if (map.empty()) return vec;
  // A map object of another class has no vector map to apply; it is refused rather than misread.
  const auto* vectorMap = map.as<ets_VectorMap>();
  if (!vectorMap) throw ert_Error("%s:\n'%s' is no vector map", signature, map->className());
  return vectorMap->apply(vec);
}

void centreAndNormalise(ets_FloatVec& vec) {
  const float mean = vec.mean();
  for (float& value : vec) value -= mean;
  vec.normalize();
}

}  // namespace

void vfh_AdvancedConverter::inProcess() const {
  static const char* const kSignature = "void vfh_AdvancedConverter::inProcess() const";
  epi_CommonDCR& carrier = inputDCR();
  vfh_prepareFace(carrier, lmRefE, -1, -1);
  const vfh_NormalisedFace face =
      vfh_normaliseFace(carrier, refGraphE, eyeDistanceE, warpImageE,
                        vfh_Region::patchBox(patchWidthE, patchBitE), kSignature);

  const int32_t half = patchWidthE / 2;
  evc_FloatCue cue;
  cue.fermiCenterE = 0;
  cue.fermiFactorE = 4.0f;
  ets_FloatVec& joined = cue.vecE;
  for (const int32_t node : face.graph.indexArr(vfh_nodeMask(patchBitE))) {
    const ets_Int2DVec centre = vfh_patchCentre(face.graph.node(node).posE);
    const eim_ByteImage patch =
        vfh_section(face.picture, centre.x - half, centre.y - half, 2 * half);
    ets_FloatVec vec = mappedBy(localVecMapE, vfs_imageVec(patch), kSignature);
    centreAndNormalise(vec);
    for (const float value : vec) joined.append(value);
  }
  joined = mappedBy(globalVecMapE, joined, kSignature);
  joined.normalize();
  vfh_storeCue(carrier, cue);
}

}  // namespace pictor
