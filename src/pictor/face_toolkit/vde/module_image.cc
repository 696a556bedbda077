#include "pictor/face_toolkit/vde/module_image.h"

#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/common_dcr.h"
#include "pictor/face_toolkit/epi/ids.h"

namespace pictor {

ert_TmplPtr<eim_Image> vde_moduleImage(const ebs_ObjectSet& items, bool colour,
                                       const char* signature) {
  const eim_Image* luma = nullptr;
  if (items.contains(epi_MAIN_BYTE_IMAGE)) {
    luma = items.objectRef(epi_MAIN_BYTE_IMAGE).as<eim_Image>();
  }
  // A carrier without luma would hand the detector nothing to look at.
  if (!luma) throw ert_Error("%s:\nthe carrier holds no luma image", signature);
  if (colour && items.contains(epi_MAIN_UV_IMAGE)) {
    auto joined = ert_make<eim_SegmLCByteImage>();
    joined->imagePtr(items.objectRef(epi_MAIN_BYTE_IMAGE).ptr(),
                     items.objectRef(epi_MAIN_UV_IMAGE).ptr());
    return joined;
  }
  return ert_TmplPtr<eim_Image>(const_cast<eim_Image*>(luma));
}

void vde_shareFrameItems(epi_CommonDCR& carrier, const ebs_ObjectSet& frameItems) {
  carrier.shareItems(frameItems);
  for (const uint32_t id : {epi_MAIN_IMAGE_INFO, epi_CONFIDENCE, epi_TOOLKIT_BOUNDING_BOX}) {
    if (!carrier.contains(id)) continue;
    ebs_ObjectRef& item = carrier.set(id);
    if (!item.empty()) item = *item;  // holds a copy
  }
}

}  // namespace pictor
