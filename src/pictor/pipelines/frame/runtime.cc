#include "pictor/pipelines/frame/runtime.h"

#include <android/log.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pictor/pipelines/frame/status.h"

namespace {

constexpr uintptr_t kAlignment = 32;
// Room to align the block and to keep the allocator's own address just before it.
constexpr size_t kAllocationSlack = kAlignment + 8;

void PrintToAndroidLog(void* /*user_context*/, const char* text) {
  __android_log_write(ANDROID_LOG_INFO, "halide", text);
}

// The runtime's own handler aborts; here the pipeline returns its code and the caller decides.
void LogErrorAndReturn(void* user_context, const char* message) {
  std::string line = std::string("Error: ") + message;
  if (line.back() != '\n') line += '\n';
  halide_print(user_context, line.c_str());
}

// One loop's task and what its calls have come to: 0, or the code of a call that failed.
struct LoopRun {
  halide_task_t task;
  uint8_t* closure;
  std::atomic<int> status{0};
};

// Never fails towards the pool, which would then leave the remaining indices unrun.
int RunAndRecord(void* user_context, int index, uint8_t* closure) {
  auto& run = *reinterpret_cast<LoopRun*>(closure);
  const int status = run.task(user_context, index, run.closure);
  int none = 0;
  if (status != 0) run.status.compare_exchange_strong(none, status);
  return 0;
}

// Every index runs, even after a call has failed; the loop then returns that call's code.
int RunEveryIndex(void* user_context, halide_task_t task, int min, int extent, uint8_t* closure) {
  if (extent <= 0) return 0;
  LoopRun run{task, closure};
  const int pool_status = halide_default_do_par_for(user_context, RunAndRecord, min, extent,
                                                    reinterpret_cast<uint8_t*>(&run));
  return pool_status != 0 ? pool_status : run.status.load();
}

[[maybe_unused]] const bool kHandlersInstalled = [] {
  halide_set_custom_print(PrintToAndroidLog);
  halide_set_error_handler(LogErrorAndReturn);
  // A pool that a test put in first stays in place.
  const halide_do_par_for_t previous = halide_set_custom_do_par_for(RunEveryIndex);
  if (previous != halide_default_do_par_for) halide_set_custom_do_par_for(previous);
  // The runtime's own limit is higher; the pool is created by the first loop.
  halide_set_num_threads(pictor::pipelines::PoolSize());
  return true;
}();

}  // namespace

// These two replace the runtime's weak definitions.
extern "C" void* halide_malloc(void* /*user_context*/, size_t bytes) {
  // A count within the slack of the address space would wrap to a small block that the caller
  // then overruns; it cannot be had, so it is out of memory.
  if (bytes > SIZE_MAX - kAllocationSlack) return nullptr;
  void* raw = std::malloc(bytes + kAllocationSlack);
  if (raw == nullptr) return nullptr;
  const uintptr_t aligned =
      (reinterpret_cast<uintptr_t>(raw) + kAllocationSlack - 1) & ~(kAlignment - 1);
  void** block = reinterpret_cast<void**>(aligned);
  block[-1] = raw;
  return block;
}

extern "C" void halide_free(void* /*user_context*/, void* block) {
  if (block != nullptr) std::free(static_cast<void**>(block)[-1]);
}

extern "C" int halide_error_bad_elem_size(void* user_context, const char* buffer_label,
                                          const char* type_name, int size_found,
                                          int size_expected) {
  char message[256];
  std::snprintf(message, sizeof message, "%s has type %s, so its elem_size must be %d, not %d",
                buffer_label, type_name, size_expected, size_found);
  halide_error(user_context, message);
  return pictor::pipelines::kBadElementSize;
}

namespace pictor::pipelines {

int PoolSize() {
  const char* setting = std::getenv("HL_NUM_THREADS");
  if (setting == nullptr) setting = std::getenv("HL_NUMTHREADS");
  const long count = setting != nullptr ? std::atol(setting) : sysconf(_SC_NPROCESSORS_ONLN);
  return static_cast<int>(std::clamp<long>(count, 1, kMaxPoolThreads));
}

}  // namespace pictor::pipelines
