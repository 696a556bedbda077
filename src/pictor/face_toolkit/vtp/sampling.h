// Bilinear samples of grey and colour byte images, for texturing. Pixel (u, v) covers
// [u, u + 1) x [v, v + 1) and its value sits at the centre; positions are clamped to 0.51 pixels
// inside the image. An image smaller than 2 x 2 samples as zero. Other image classes throw.
#pragma once

#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class eim_Image;

// Red, green and blue; a grey image gives its value three times.
ets_Float3DVec vtp_rgbVec(const eim_Image& image, const ets_Float2DVec& pos);

// Grey; of a colour image the mean of the channels.
float vtp_floatPixel(const eim_Image& image, const ets_Float2DVec& pos);

}  // namespace pictor
