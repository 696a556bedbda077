// The commands that the detector and tracker modules take, and their argument blocks.
//
// Ranges are two float32, a minimum and a maximum; a maximum below its minimum is raised to it.
// Single settings are one float32. "set region" is four int32: xMin, yMin, xMax, yMax.
#pragma once

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

enum class vde_ModuleCommand {
  kNone,
  kRange,  // "set range" and "set scale range"
  kRoll,   // one angle r: the roll range from -r, r wide on either side
  kRollRange,
  kPanRange,
  kTiltRange,
  kRegion,
  kSensitivity,
  kMaxObjects,
  kSmoothness,
  kQuality,
};

vde_ModuleCommand vde_moduleCommand(const ebs_String& command);

struct vde_Range {
  float min;
  float max;
};

vde_Range vde_readRange(const void* arguments);
float vde_readValue(const void* arguments);

// The roll range of "set roll": from -r, |r| + r wide.
vde_Range vde_rollRange(float roll);

// The region of "set region"; throws under the signature when a minimum exceeds its maximum.
ets_IntRect vde_readRegion(const void* arguments, const char* signature);

}  // namespace pictor
