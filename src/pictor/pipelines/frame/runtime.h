// The Halide runtime, with what this library adds to it: allocation hooks that give 32-byte aligned
// blocks, an error handler that logs and returns, the element-size reporter, and parallel loops
// that run every index even after one has failed, on a pool of at most 64 threads.
#pragma once

#include <HalideRuntime.h>

#include <cstdint>

// Reports a descriptor whose elem_size does not fit the pipeline's element type; returns -3.
extern "C" int halide_error_bad_elem_size(void* user_context, const char* buffer_label,
                                          const char* type_name, int size_found, int size_expected);

namespace pictor::pipelines {

// The limit on a buffer's elements and on an intermediate's bytes: offsets must fit 32 bits.
inline constexpr int64_t kMaxBufferSize = INT32_MAX;

// The most threads of the worker pool, the caller's counted.
inline constexpr int kMaxPoolThreads = 64;

// The threads of the worker pool, as the library sets them when it loads: HL_NUM_THREADS, else
// HL_NUMTHREADS, else the processors online, within 1 to kMaxPoolThreads.
int PoolSize();

}  // namespace pictor::pipelines
