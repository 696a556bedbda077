#include "base/once.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace base {
namespace {

// The 48-bit congruential generator of drand48, run in 64 bits. Threads share it; a lost update
// only changes the length of some sleep.
constexpr uint64_t kDelayMultiplier = 0x5DEECE66D;
constexpr uint64_t kDelayAddend = 0xB;
std::atomic<uint64_t> delay_state = 0;

// A caller that finds the word claimed marks it as waited for and polls until it reads done, or
// claims it itself should it read "not started".
constexpr SpinWaitTransition kOnceTransitions[] = {
    {kOnceNotStarted, kOnceRunning, true},
    {kOnceRunning, kOnceRunningWithWaiters, false},
    {kOnceDone, kOnceDone, true},
};

}  // namespace

uint32_t SpinWait(std::atomic<uint32_t>* word, int count, const SpinWaitTransition* table) {
  for (int loop = 0;; ++loop) {
    uint32_t value = word->load();
    const SpinWaitTransition* const end = table + count;
    const SpinWaitTransition* row =
        std::find_if(table, end, [value](const SpinWaitTransition& t) { return t.from == value; });
    if (row == end) {
      SpinLockDelay(word, value, loop);
    } else if (row->to == value || word->compare_exchange_strong(value, row->to)) {
      if (row->ends_wait) return row->from;
    }
  }
}

void OnceInitSlowPath(OnceWord* word, void (*function)(void*), void* argument) {
  uint32_t expected = kOnceNotStarted;
  if (!word->state.compare_exchange_strong(expected, kOnceRunning) &&
      SpinWait(&word->state, static_cast<int>(std::size(kOnceTransitions)), kOnceTransitions) ==
          kOnceDone) {
    return;
  }
  function(argument);
  // Waiters find the done value by polling, so there is no one to wake.
  word->state.store(kOnceDone);
}

void SpinLockDelay(const std::atomic<uint32_t>* /*word*/, uint32_t /*value*/, int loop) {
  if (loop == 0) return;
  const int saved_errno = errno;
  if (loop == 1) {
    sched_yield();
  } else {
    const uint64_t state =
        delay_state.load(std::memory_order_relaxed) * kDelayMultiplier + kDelayAddend;
    delay_state.exchange(state, std::memory_order_relaxed);
    // Below 2^20 ns for loops 2 to 7, doubling every 8 loops up to 2^24 ns from loop 32 on.
    const int growth = std::min(loop, 32) / 8;
    const timespec delay = {0, static_cast<long>((state << 16) >> (44 - growth))};
    nanosleep(&delay, nullptr);
  }
  errno = saved_errno;
}

}  // namespace base
