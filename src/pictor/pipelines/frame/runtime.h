// The Halide runtime, with what this library adds to it: allocation hooks that give 32-byte aligned
// blocks, an error handler that logs and returns, and the element-size reporter.
#pragma once

#include <HalideRuntime.h>

#include <cstdint>

// Reports a descriptor whose elem_size does not fit the pipeline's element type; returns -3.
extern "C" int halide_error_bad_elem_size(void* user_context, const char* buffer_label,
                                          const char* type_name, int size_found, int size_expected);

namespace pictor::pipelines {

// The limit on a buffer's elements and on an intermediate's bytes: offsets must fit 32 bits.
inline constexpr int64_t kMaxBufferSize = INT32_MAX;

}  // namespace pictor::pipelines
