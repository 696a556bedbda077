// The kinds of transform that an alignment can estimate.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/ebs_string.h"

namespace pictor {

enum ets_AltType : int32_t {
  ets_IDENTITY = 1,
  ets_TRANS = 2,
  ets_TRANS_SCALE = 3,
  ets_RIGID = 4,  // Rotation, translation, and the uniform scale that matches the spreads.
  ets_LINEAR = 5,
  ets_TRANS_SCALE_XYZ = 6,  // A scale for each axis.
  ets_RIGID_MIRROR = 7,     // May also reflect.
  ets_RIGID_L2 = 8,         // With the least-squares scale.
  ets_RIGID_MIRROR_L2 = 9,
};

// From and to the enumerator's name. Both throw for what is none.
ets_AltType ets_altType(const ebs_String& name);
ebs_String ets_string(ets_AltType type);

// The name in text, and the number in binary.
esm_OutStream& operator<<(esm_OutStream& out, ets_AltType type);
esm_InStream& operator>>(esm_InStream& in, ets_AltType& type);

}  // namespace pictor
