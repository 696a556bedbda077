// The status that every pipeline returns: 0, or a negative code of the Halide runtime.
#pragma once

namespace pictor::pipelines {

enum StatusCode : int {
  kSuccess = 0,
  kExplicitBoundsTooSmall = -2,
  kBadElementSize = -3,
  kAccessOutOfBounds = -4,
  kAllocationTooLarge = -5,
  kExtentsTooLarge = -6,
  kConstraintsShrinkRegion = -7,
  kConstraintViolated = -8,
  kParameterTooSmall = -9,
  kParameterTooLarge = -10,
  kOutOfMemory = -11,
  kNullBuffer = -12,
};

}  // namespace pictor::pipelines

// Leaves the enclosing function with the status of `step` unless that is 0.
#define RETURN_IF_FAILED(step)              \
  do {                                      \
    if (const int failed_status = (step)) { \
      return failed_status;                 \
    }                                       \
  } while (false)
