#include "pictor/face_toolkit/vcv/pre_templates.h"

#include <cctype>

#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

// Only so many characters of a mode's name count.
constexpr int32_t kModeNameChars = 7;

}  // namespace

int32_t vcv_preTemplateMode(const char* text, std::string& lowered) {
  lowered.clear();
  for (int32_t i = 0; text && text[i] != 0 && i < kModeNameChars; ++i) {
    lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  if (!text) return -1;
  if (lowered == "off") return vcv_kPreTemplatesOff;
  if (lowered == "out") return vcv_kPreTemplatesOut;
  if (lowered == "in") return vcv_kPreTemplatesIn;
  if (lowered == "restore") return vcv_kPreTemplatesRestore;
  return -1;
}

vcv_Face vcv_Face::of(epi_CommonDCR& carrier) {
  vcv_Face face;
  face.image = carrier.set(epi_MAIN_BYTE_IMAGE).ptr();
  if (carrier.contains(epi_MAIN_UV_IMAGE)) face.chroma = carrier.set(epi_MAIN_UV_IMAGE).ptr();
  face.graph = carrier.set(epi_MAIN_SPATIAL_GRAPH).ptr();
  return face;
}

const egp_SpatialGraph& vcv_Face::spatialGraph() const {
  return ebs_checkedCast<egp_SpatialGraph>(*graph);
}

ebs_ObjectPtr vcv_Face::picture() const {
  if (!chroma) return image;
  auto joined = ert_make<eim_SegmLCByteImage>();
  joined->imagePtr(image, chroma);
  return joined;
}

bool vcv_faceFromPreCue(const epi_CommonDCR& carrier, int32_t mode, const char* signature) {
  if (mode == vcv_kPreTemplatesIn || mode == vcv_kPreTemplatesRestore) {
    if (!carrier.contains(epi_PRE_CUE)) throw ert_Error("%s:\npretemplate expected", signature);
    return true;
  }
  const bool hasImage = carrier.contains(epi_MAIN_BYTE_IMAGE);
  const bool hasGraph = carrier.contains(epi_MAIN_SPATIAL_GRAPH);
  if (hasImage && hasGraph) return false;
  if (carrier.contains(epi_PRE_CUE) && !hasImage && !hasGraph) return true;
  throw ert_Error("%s:\ndata carrier contains no useful information for this module", signature);
}

epi_CommonDCR vcv_unpackPreCue(const epi_CommonDCR& carrier) {
  const auto& preCue = ebs_checkedCast<evc_PreCue>(carrier.item(epi_PRE_CUE));
  epi_CommonDCR unpacked;
  // The rebuilt face keeps the carrier's approval: a new carrier is not approved, and a
  // landmarker or scorer that runs on approved faces only would skip it and leave the score
  // at a new carrier's confidence.
  unpacked.statusE = carrier.statusE;
  preCue.getByteImage(unpacked.set<eim_ByteImage>(epi_MAIN_BYTE_IMAGE));
  if (preCue.hasUVByteImage()) {
    preCue.getUVByteImage(unpacked.set<eim_UVByteImage>(epi_MAIN_UV_IMAGE));
  }
  preCue.getGraph(unpacked.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH));
  return unpacked;
}

void vcv_restoreFace(epi_CommonDCR& carrier, const vcv_Face& face) {
  carrier.setObject(epi_MAIN_BYTE_IMAGE, *face.image);
  if (face.chroma) carrier.setObject(epi_MAIN_UV_IMAGE, *face.chroma);
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, *face.graph);
  carrier.remove(epi_MAIN_VISUAL_CUE);
  carrier.remove(epi_PRE_CUE);
}

void vcv_storePreCue(epi_CommonDCR& carrier, const vcv_Face& face, const evc_PreCueCreator& creator,
                     int32_t id) {
  carrier.remove(epi_MAIN_VISUAL_CUE);
  const ebs_ObjectPtr picture = face.picture();
  carrier.set(epi_PRE_CUE) =
      creator.createPreCue(ebs_checkedCast<eim_Image>(*picture), face.spatialGraph(), id);
}

}  // namespace pictor
