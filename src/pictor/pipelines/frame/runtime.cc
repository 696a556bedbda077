#include "pictor/pipelines/frame/runtime.h"

#include <android/log.h>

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

[[maybe_unused]] const bool kHandlersInstalled = [] {
  halide_set_custom_print(PrintToAndroidLog);
  halide_set_error_handler(LogErrorAndReturn);
  return true;
}();

}  // namespace

// These two replace the runtime's weak definitions.
extern "C" void* halide_malloc(void* /*user_context*/, size_t bytes) {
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
