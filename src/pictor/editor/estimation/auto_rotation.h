// Turning a photo so that its faces stand upright.
#pragma once

#include "pictor/faces/face_util.h"

namespace kelvra_editing_mobile {

// The clockwise rotation in degrees, 0, 90, 180 or 270, that a clear majority of the confidently
// detected faces asks for; 0 when there is none. Always true.
bool ComputeAutoRotation(const pictor::FaceList& faces, int* rotation_degrees);

}  // namespace kelvra_editing_mobile
