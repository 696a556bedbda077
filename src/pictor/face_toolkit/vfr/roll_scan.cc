#include "pictor/face_toolkit/vfr/roll_scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/vde/module_commands.h"

namespace pictor {
namespace {

constexpr float kMaxRollDeg = 180;

// Multiples of the step on either side of 0, as many as fit into the range, rounded to the
// nearest count.
vfr_RollScan symmetricScan(float rangeDeg, float stepDeg, const char* signature) {
  if (rangeDeg < 0) throw ert_Error("%s:\nroll angle must be positive or zero", signature);
  if (rangeDeg == 0) return {0, stepDeg, 0};
  if (stepDeg == 0) {
    throw ert_Error("%s:\nmodule is not configured for roll adjustment (slantStepAngleDegE == 0)",
                    signature);
  }
  // The half count is kept in 16 bits. It saturates rather than wraps: for a step below
  // 180 / 32767 degrees a wrapped count could turn negative and silently switch the scan off.
  const auto half =
      base::SaturatingCast<int16_t>(std::nearbyint(std::min(rangeDeg, kMaxRollDeg) / stepDeg));
  if (half == 0) return {0, stepDeg, 0};
  return {-half * stepDeg, stepDeg, 2 * half + 1};
}

}  // namespace

void vfr_checkRollSteps(int32_t steps, const char* signature) {
  if (steps > vfr_kMaxRollSteps) {
    throw ert_Error("%s:\nslant steps %i exceed %i", signature, steps, vfr_kMaxRollSteps);
  }
}

vfr_RollCommand vfr_rollCommand(const ebs_String& command) {
  if (command == "set roll") return vfr_RollCommand::kRoll;
  if (command == "set roll step range") return vfr_RollCommand::kStepRange;
  return vfr_RollCommand::kNone;
}

vfr_RollScan vfr_rollScanAfter(vfr_RollCommand command, const void* arguments,
                               const vfr_RollScan& scan, const char* signature) {
  if (command == vfr_RollCommand::kRoll) {
    return symmetricScan(vde_readValue(arguments), scan.stepDeg, signature);
  }
  // A step and a range; unlike the other ranges the second value is not raised to the first.
  float stepAndRange[2];
  std::memcpy(stepAndRange, arguments, sizeof stepAndRange);
  if (!(stepAndRange[0] > 0)) throw ert_Error("%s:\nroll step must be positive", signature);
  return symmetricScan(stepAndRange[1], stepAndRange[0], signature);
}

}  // namespace pictor
