// The wall clock.
#pragma once

#include <cstdint>

namespace pictor {

// The time since the epoch. Either output may be null.
void ert_getTime(int64_t* seconds, int32_t* microseconds);

}  // namespace pictor
