// Turning a picture for finders whose detector scans upright faces only.
#pragma once

#include "pictor/face_toolkit/ets/geometry/affine.h"

namespace pictor {

class eim_ByteImage;

// `target` becomes the picture turned by the angle (radians) about its centre pixel, just large
// enough to hold all of it. Returns the map from picture to target coordinates.
ets_Float2DAlt vfr_rotateImage(const eim_ByteImage& picture, eim_ByteImage& target, float angle);

}  // namespace pictor
