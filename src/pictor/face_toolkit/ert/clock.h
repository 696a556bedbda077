// The wall clock.
#pragma once

#include <cstdint>

namespace pictor {

// The time since the epoch. Either output may be null. The seconds are the clock's full 64 bits,
// not 32 bits sign-extended, so that times after January 2038 do not turn negative.
void ert_getTime(int64_t* seconds, int32_t* microseconds);

}  // namespace pictor
