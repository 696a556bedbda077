// How the stages that work on smaller frames choose their scale, in input pixels per working pixel.
#pragma once

#include <cstdint>

#include "base/logging.h"

namespace video::stabilization {

// Brings a side down to the target length, unless it exceeds that by no more than 3 %.
// A target of 0 or less would give an infinite or negative scale, hence frames of no size; it is
// refused instead.
inline float DownsampleScale(int side, int target) {
  CHECK_GT(target, 0);
  return side > target * 1.03f ? static_cast<float>(side) / target : 1;
}

// The factor that a DownSampleSchedule gives a frame. Each class ends 3 % above its nominal area.
template <typename Schedule>
float ScheduledDownsampleScale(const Schedule& schedule, int width, int height) {
  const int64_t area = int64_t{width} * height;
  if (area <= 237312) return schedule.factor_up_to_360p();
  if (area <= 421888) return schedule.factor_up_to_480p();
  if (area <= 949248) return schedule.factor_up_to_720p();
  return schedule.factor_above_720p();
}

}  // namespace video::stabilization
