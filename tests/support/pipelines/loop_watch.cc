#include "tests/support/pipelines/loop_watch.h"

namespace pictor::pipelines {
namespace {

// How deep the calling thread is inside the tasks of watched loops.
thread_local int task_depth = 0;

struct Task {
  halide_task_t run;
  uint8_t* closure;
};

}  // namespace

LoopWatch* LoopWatch::active_ = nullptr;

LoopWatch::LoopWatch() : previous_(halide_set_custom_do_par_for(Record)) { active_ = this; }

LoopWatch::~LoopWatch() {
  halide_set_custom_do_par_for(previous_);
  active_ = nullptr;
}

int LoopWatch::RunInside(void* user_context, int index, uint8_t* closure) {
  const Task& task = *reinterpret_cast<const Task*>(closure);
  ++task_depth;
  const int status = task.run(user_context, index, task.closure);
  --task_depth;
  return status;
}

int LoopWatch::Record(void* user_context, halide_task_t run, int first, int count,
                      uint8_t* closure) {
  if (task_depth == 0) {
    const std::lock_guard lock(active_->mutex_);
    active_->task_counts_.push_back(count);
  }
  Task task = {run, closure};
  return active_->previous_(user_context, RunInside, first, count,
                            reinterpret_cast<uint8_t*>(&task));
}

}  // namespace pictor::pipelines
