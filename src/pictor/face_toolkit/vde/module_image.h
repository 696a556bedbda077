// The image that the detection modules hand to their detectors, from a carrier's items, and the
// items that they hand on with each result.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_set.h"

namespace pictor {

class eim_Image;
class epi_CommonDCR;

// The luma image, or luma and chroma as one colour image when `colour` is set and the items hold
// chroma. Throws under the signature when there is no luma image to hand on.
ert_TmplPtr<eim_Image> vde_moduleImage(const ebs_ObjectSet& items, bool colour,
                                       const char* signature);

// Gives the carrier the items of the frame, shared, but its own copies of the image info, the
// confidence and the box, which each result writes: results handed on earlier, and the caller's
// carrier, keep theirs.
void vde_shareFrameItems(epi_CommonDCR& carrier, const ebs_ObjectSet& frameItems);

}  // namespace pictor
