// The image that the detection modules hand to their detectors, from a carrier's items.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_set.h"

namespace pictor {

class eim_Image;

// The luma image, or luma and chroma as one colour image when `colour` is set and the items hold
// chroma. Throws under the signature when there is no luma image to hand on.
ert_TmplPtr<eim_Image> vde_moduleImage(const ebs_ObjectSet& items, bool colour,
                                       const char* signature);

}  // namespace pictor
