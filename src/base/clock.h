// The wall clock.
#pragma once

#include <time.h>

#include <cstdint>

#include "base/logging.h"

namespace base {

// Nanoseconds since the Unix epoch. A clock that cannot be read is fatal.
inline int64_t CurrentRealTimeNanos() {
  timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) {
    RawLog(kLogFATAL, "./base/port/get_current_time_posix", __LINE__, "Check %s failed: %s",
           "clock_gettime(CLOCK_REALTIME, &ts) == 0", "Failed to read real-time clock.");
  }
  return ts.tv_sec * int64_t{1'000'000'000} + ts.tv_nsec;
}

}  // namespace base
