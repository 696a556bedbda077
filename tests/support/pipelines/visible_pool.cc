// ThreadSanitizer cannot see the locks inside the Halide runtime, which is not instrumented. In its
// builds, a test that links this module runs the pipelines' loops on plain threads instead, every
// index of a loop even after a task has failed, as the library's own loops do.
#ifdef __SANITIZE_THREAD__

#include <atomic>
#include <thread>

#include "pictor/pipelines/frame/runtime.h"

namespace {

int RunOnTwoThreads(void* user_context, halide_task_t task, int first, int count,
                    uint8_t* closure) {
  if (count == 1) return task(user_context, first, closure);
  std::atomic<int> status = 0;
  const auto run_every_other = [&](int start) {
    for (int i = start; i < count; i += 2) {
      if (const int result = task(user_context, first + i, closure)) status = result;
    }
  };
  std::thread helper(run_every_other, 1);
  run_every_other(0);
  helper.join();
  return status;
}

[[maybe_unused]] const auto kReplacedPool = halide_set_custom_do_par_for(RunOnTwoThreads);

}  // namespace

#endif
