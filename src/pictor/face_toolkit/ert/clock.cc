#include "pictor/face_toolkit/ert/clock.h"

#include <sys/time.h>

namespace pictor {

void ert_getTime(int64_t* seconds, int32_t* microseconds) {
  timeval now{};
  gettimeofday(&now, nullptr);
  // The clock's seconds are taken whole. Narrowing them to 32 bits and sign-extending would give
  // the same value until 2038 and a negative time after it.
  if (seconds) *seconds = now.tv_sec;
  if (microseconds) *microseconds = static_cast<int32_t>(now.tv_usec);
}

}  // namespace pictor
