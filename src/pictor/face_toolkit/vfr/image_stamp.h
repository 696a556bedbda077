// A stamp that tells which picture a face template was made from, so that two templates of one
// picture can be recognised.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

// Two 16-bit sums over about `count` pixels on a grid of rows, which alternately add the pixels
// at the grid's columns and those half a column on, started at the width and the height: the
// first in the high half. Never 0: a stamp whose sums are both 0 is 1.
uint32_t byteImageStamp(const eim_ByteImage& image, int32_t count);

}  // namespace pictor
