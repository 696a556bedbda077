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

// The most angles that the commands can set: the half count is kept in 16 bits. A stored count
// beyond it comes from a damaged file, and is refused on reading: the finders keep a list of
// detections for each step and scan the picture once for each, so up to 2^31 steps would ask for
// more memory than there is and scan for days.
constexpr int32_t vfr_kMaxRollSteps = 2 * INT16_MAX + 1;

// Throws under the signature for a stored count of roll steps beyond that.
void vfr_checkRollSteps(int32_t steps, const char* signature);

enum class vfr_RollCommand { kNone, kRoll, kStepRange };

vfr_RollCommand vfr_rollCommand(const ebs_String& command);

// The scan after the command; throws under the signature for a negative range, a step that is not
// positive, or a range for a scan without a step. The scan given is never changed.
vfr_RollScan vfr_rollScanAfter(vfr_RollCommand command, const void* arguments,
                               const vfr_RollScan& scan, const char* signature);

}  // namespace pictor
