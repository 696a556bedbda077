// Run-once initialisation over one 32-bit word, for objects that are built lazily and then read at
// every access: once the word says done, OnceInit costs one acquiring load and a comparison. Where
// one object is to be built, a function-local static does the same.
//
//   static base::OnceWord word;
//   base::OnceInit(&word, [] { table = BuildTable(); });
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace base {

inline constexpr uint32_t kOnceNotStarted = 0;
inline constexpr uint32_t kOnceRunning = 0x65C2937B;
inline constexpr uint32_t kOnceRunningWithWaiters = 0x05A308D2;
inline constexpr uint32_t kOnceDone = 0x3F2D8AB0;

// Valid without construction in static storage, where it is all zero bytes.
struct OnceWord {
  std::atomic<uint32_t> state{kOnceNotStarted};
};

// One row of a wait's table: when the word reads `from`, it is set to `to`, and the wait ends if
// `ends_wait` is set.
struct SpinWaitTransition {
  uint32_t from;
  uint32_t to;
  bool ends_wait;
};

// Reads the word until a row of `table` (tried in order) matches and, once its value is set, ends
// the wait; returns the value read then. A word that no row matches is read again after a back-off
// (SpinLockDelay()); one that changes under a row's compare-and-swap is read again at once.
uint32_t SpinWait(std::atomic<uint32_t>* word, int count, const SpinWaitTransition* table);

// Runs `function(argument)` unless the word has already been claimed. A thread that finds the
// function running polls the word, with growing sleeps, until it reads done.
void OnceInitSlowPath(OnceWord* word, void (*function)(void*), void* argument);

// OnceInit() without its fast path: the word is claimed or waited for even when it is done.
template <typename Function>
void OnceInitNoArg(OnceWord* word, Function&& function) {
  // One object type for lambdas, plain functions and pointers to them alike.
  auto call = [&function] { function(); };
  using Call = decltype(call);
  OnceInitSlowPath(
      word, [](void* callable) { (*static_cast<Call*>(callable))(); }, &call);
}

// Calls the function exactly once per word, however many threads ask, and returns only when that
// call has completed. The function must not throw.
template <typename Function>
void OnceInit(OnceWord* word, Function&& function) {
  if (word->state.load(std::memory_order_acquire) == kOnceDone) return;
  OnceInitNoArg(word, std::forward<Function>(function));
}

// One step of back-off for the `loop`-th failed attempt in a row on the word, which last read
// `value`: nothing at first, then a yield, then a random sleep that grows from under 1 ms to under
// 17 ms. The word and value are not used, since waking is by polling. Leaves errno as it was.
void SpinLockDelay(const std::atomic<uint32_t>* word, uint32_t value, int loop);

}  // namespace base
