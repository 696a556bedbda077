// Parallel loops on the Halide runtime's worker pool. Loops may nest.
#pragma once

#include <cstdint>
#include <type_traits>

#include "pictor/pipelines/frame/interval.h"
#include "pictor/pipelines/frame/runtime.h"
#include "pictor/pipelines/frame/status.h"

namespace pictor::pipelines {

// Runs task(index) for every index and waits for all of them; a failing task does not keep the
// others from running. A task returns nothing, or a status; the loop returns 0 or the status of a
// task that failed.
template <class Task>
[[nodiscard]] int ParallelFor(Interval indices, Task task) {
  if (indices.extent() <= 0) return kSuccess;
  const halide_task_t run = [](void* /*user_context*/, int index, uint8_t* closure) -> int {
    const Task& body = *reinterpret_cast<const Task*>(closure);
    if constexpr (std::is_void_v<decltype(body(index))>) {
      body(index);
      return kSuccess;
    } else {
      return body(index);
    }
  };
  return halide_do_par_for(nullptr, run, indices.first, indices.extent(),
                           reinterpret_cast<uint8_t*>(&task));
}

// Runs task(strip) for each strip of `size` coordinates of `range`. The last strip holds what is
// left, so no two tasks share a coordinate.
template <class Task>
[[nodiscard]] int ParallelStrips(Interval range, int size, Task task) {
  const int64_t strips = (int64_t{range.extent()} + size - 1) / size;
  return ParallelFor(Interval::FromZero(strips), [&](int strip) {
    return task(Interval::Sized(range.first + int64_t{strip} * size, size).Overlap(range));
  });
}

}  // namespace pictor::pipelines
