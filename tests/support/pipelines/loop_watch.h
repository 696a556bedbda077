// Observes the parallel loops of the pipelines.
#pragma once

#include <mutex>
#include <vector>

#include "pictor/pipelines/frame/runtime.h"

namespace pictor::pipelines {

// Records the task count of every parallel loop that a pipeline starts itself, leaving out the
// loops that its tasks start, in the order they start. Only one may exist at a time.
class LoopWatch {
 public:
  LoopWatch();
  ~LoopWatch();
  LoopWatch(const LoopWatch&) = delete;
  LoopWatch& operator=(const LoopWatch&) = delete;

  const std::vector<int>& task_counts() const { return task_counts_; }

 private:
  static int Record(void* user_context, halide_task_t run, int first, int count, uint8_t* closure);
  static int RunInside(void* user_context, int index, uint8_t* closure);

  static LoopWatch* active_;
  const halide_do_par_for_t previous_;
  std::mutex mutex_;
  std::vector<int> task_counts_;
};

}  // namespace pictor::pipelines
