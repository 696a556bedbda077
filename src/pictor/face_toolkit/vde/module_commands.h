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

// The roll range of "set roll": from -r, 2r wide. The command takes r >= 0; a negative r gives
// the empty range at -r rather than one that ends before it starts.
vde_Range vde_rollRange(float roll);

// The region of "set region"; throws under the signature when a minimum exceeds its maximum.
ets_IntRect vde_readRegion(const void* arguments, const char* signature);

// Hands the pose and sensitivity commands that detectors and trackers share to either; answers
// false, doing nothing, for any other command.
template <class Target>
bool vde_applySharedCommand(Target& target, vde_ModuleCommand command, const void* arguments) {
  switch (command) {
    case vde_ModuleCommand::kRoll: {
      const vde_Range range = vde_rollRange(vde_readValue(arguments));
      target.setRollRange(range.min, range.max);
      return true;
    }
    case vde_ModuleCommand::kRollRange:
    case vde_ModuleCommand::kPanRange:
    case vde_ModuleCommand::kTiltRange: {
      const vde_Range range = vde_readRange(arguments);
      const float width = range.max - range.min;
      if (command == vde_ModuleCommand::kRollRange) target.setRollRange(range.min, width);
      if (command == vde_ModuleCommand::kPanRange) target.setPanRange(range.min, width);
      if (command == vde_ModuleCommand::kTiltRange) target.setTiltRange(range.min, width);
      return true;
    }
    case vde_ModuleCommand::kSensitivity:
      target.setSensitivity(vde_readValue(arguments));
      return true;
    default:
      return false;
  }
}

}  // namespace pictor
