#include "pictor/face_toolkit/vde/module_image.h"

#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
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

}  // namespace pictor
