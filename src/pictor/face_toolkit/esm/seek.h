// The seek rule that input files and memory blocks share.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/esm/io_type.h"

namespace pictor {

// The position after a seek: never below 0, but possibly past the end. An unknown seek type leaves
// the position as it is.
inline int64_t esm_seekTarget(int64_t index, int32_t seekType, int64_t position, int64_t length) {
  if (seekType < esm_SEEK_START || seekType > esm_SEEK_END) return position;
  const int64_t origin = seekType == esm_SEEK_START     ? 0
                         : seekType == esm_SEEK_CURRENT ? position
                                                        : length;
  if (index > INT64_MAX - origin) return INT64_MAX;
  return origin + index < 0 ? 0 : origin + index;
}

}  // namespace pictor
