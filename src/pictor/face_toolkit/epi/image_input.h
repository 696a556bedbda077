// Putting an image into a carrier: the luma image under epi_MAIN_BYTE_IMAGE and, for colour, the
// chroma image under epi_MAIN_UV_IMAGE. The carrier is approved afterwards; its other items stay.
#pragma once

#include "pictor/face_toolkit/eim/image_ptr.h"
#include "pictor/face_toolkit/epi/common_dcr.h"

namespace pictor {

// Shares the image (or its planes) with the carrier; an RGB image is converted into luma and
// chroma first. Throws for another kind of image.
epi_CommonDCR& operator>>(const eim_ImagePtr& image, epi_CommonDCR& carrier);

// The same with a copy of the image.
epi_CommonDCR& operator>>(const eim_Image& image, epi_CommonDCR& carrier);

}  // namespace pictor
