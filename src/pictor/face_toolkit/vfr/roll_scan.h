// The roll scan of the face finders: `steps` in-plane angles start + i * step, in degrees, and the
// two commands that set it. Both take float32 blocks: "set roll" one range r, which scans the
// multiples of the step within -r to r (at most half a turn each way); "set roll step range" a
// step and such a range.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/ebs_string.h"

namespace pictor {

struct vfr_RollScan {
  float startDeg = 0;
  float stepDeg = 22.5f;
  int32_t steps = 0;  // 0: no roll scan
};

// The most angles that one roll scan visits: one a degree around the whole turn. The picture is
// scanned once for each, so a count from a file beyond this is refused as damaged.
constexpr int32_t vfr_kMaxRollSteps = 361;

// Throws under the signature for a stored count of roll steps beyond that.
void vfr_checkRollSteps(int32_t steps, const char* signature);

enum class vfr_RollCommand { kNone, kRoll, kStepRange };

vfr_RollCommand vfr_rollCommand(const ebs_String& command);

// The scan after the command; throws under the signature for a negative range, a step that is not
// positive, a range for a scan without a step, or more than vfr_kMaxRollSteps angles. The scan
// given is never changed.
vfr_RollScan vfr_rollScanAfter(vfr_RollCommand command, const void* arguments,
                               const vfr_RollScan& scan, const char* signature);

}  // namespace pictor
