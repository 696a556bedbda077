// Run-once initialisation. Where one object is to be built, a function-local static does the same.
#pragma once

#include <mutex>
#include <utility>

namespace base {

using OnceWord = std::once_flag;

// Calls the function exactly once per word, however many threads ask, and returns only when that
// call has completed.
template <typename Function, typename... Arguments>
void OnceInit(OnceWord* word, Function&& function, Arguments&&... arguments) {
  std::call_once(*word, std::forward<Function>(function), std::forward<Arguments>(arguments)...);
}

}  // namespace base
