#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <iterator>
#include <thread>

#include "base/mutex.h"
#include "base/once.h"
#include "base/per_thread.h"
#include "base/thread_pool.h"
#include "vocalis/framework/threads/mutex.h"

namespace base {
namespace {

TEST(ThreadPool, DrainsItsQueueInOrderBeforeItEnds) {
  std::vector<int> order;
  {
    ThreadPool pool(0);
    pool.StartWorkers();
    for (int i = 0; i < 100; ++i) pool.Add(NewCallback([&order, i] { order.push_back(i); }));
  }
  EXPECT_EQ(order.size(), 100);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(ThreadPool, TryAddRefusesWorkThatNoWorkerIsFreeFor) {
  std::promise<void> gate;
  std::atomic<int> runs = 0;
  const auto task = [&runs, opened = gate.get_future().share()] {
    opened.wait();
    ++runs;
  };
  ThreadPool pool(2);
  pool.StartWorkers();
  EXPECT_TRUE(pool.TryAdd(task));
  EXPECT_TRUE(pool.TryAdd(task));
  EXPECT_FALSE(pool.TryAdd(task));
  gate.set_value();
  pool.JoinAll();
  EXPECT_EQ(runs, 2);
}

TEST(ThreadPoolDeathTest, MisuseIsFatal) {
  EXPECT_DEATH(ThreadPool(-1), "Check failed: num_threads > 0 ");
  EXPECT_DEATH(NewCallback([] {})->CheckIsRepeatable(),
               "A Closure made with NewCallback\\(\\) is not a repeatable callback!");
  NewPermanentCallback([] {})->CheckIsRepeatable();
}

// Unlocking an error-checking mutex that nobody holds fails, and so does waiting on it.
template <typename M, typename C>
void UnlockAndWaitUnheld(const char* unlock_text, const char* wait_text) {
  M mutex;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
  static_assert(sizeof(M) == sizeof(pthread_mutex_t));
  pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(&mutex), &attributes);
  EXPECT_DEATH(mutex.Unlock(), unlock_text);
  C condition;
  EXPECT_DEATH(condition.Wait(&mutex), wait_text);
}

TEST(MutexDeathTest, EachLibraryNamesTheFailedCallInItsOwnWords) {
  UnlockAndWaitUnheld<Mutex, CondVar>(
      "Check failed: 0 == pthread_mutex_unlock\\(&pthread_mutex_\\) ",
      "Check failed: 0 == pthread_cond_wait\\(&cv_, &mu->pthread_mutex_\\) ");
  UnlockAndWaitUnheld<sarno::Mutex, sarno::CondVar>(
      "Check failed: pthread_mutex_unlock\\(&mutex_\\) == kNoError ",
      "Check failed: pthread_cond_wait\\(&cv_, &mu->mutex_\\) == kNoError ");
}

TEST(ThreadPoolDeathTest, AThreadThatCannotStartIsFatal) {
  const auto start_with_impossible_stack = [] {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // All of the address space but its last 64 KiB: no process can map that beside itself, on 32
    // bits or on 64.
    pthread_attr_setstacksize(&attributes, SIZE_MAX & ~size_t{0xFFFF});
    pthread_setattr_default_np(&attributes);
    ThreadPool(1).StartWorkers();
  };
  EXPECT_DEATH(start_with_impossible_stack(), "Cannot start a worker thread");
}

TEST(OnceInit, RacingCallersAllSeeTheOneCompletedRun) {
  OnceWord word;
  int runs = 0;
  {
    ThreadPool pool(8);
    for (int i = 0; i < 8; ++i) {
      pool.AddTask([&] {
        OnceInit(&word, [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          ++runs;
        });
        EXPECT_EQ(runs, 1);
      });
    }
    pool.StartWorkers();
  }
  EXPECT_EQ(word.state, kOnceDone);
}

TEST(OnceInit, ADoneWordIsNeitherRunNorWritten) {
  OnceWord word;
  word.state = kOnceDone;
  OnceInit(&word, [] { ADD_FAILURE() << "ran again"; });
  EXPECT_EQ(word.state, kOnceDone);
  // Without the fast path too, and for a plain function.
  OnceInitNoArg(
      &word, +[] { ADD_FAILURE() << "ran again"; });
  EXPECT_EQ(word.state, kOnceDone);
}

// The first row that matches is applied; a row that does not end the wait reads the word again.
TEST(SpinWait, AppliesTheMatchingRowsUntilOneEndsTheWait) {
  const SpinWaitTransition table[] = {{1, 2, false}, {2, 3, false}, {3, 3, true}, {3, 4, true}};
  const struct { uint32_t start, returned, end; } cases[] = {{1, 3, 3}, {2, 3, 3}, {3, 3, 3}};
  for (const auto& c : cases) {
    std::atomic<uint32_t> word = c.start;
    EXPECT_EQ(SpinWait(&word, std::size(table), table), c.returned) << c.start;
    EXPECT_EQ(word, c.end) << c.start;
  }
  // Whichever row ends the wait, the value returned is the one it matched.
  const SpinWaitTransition claim[] = {{0, 7, true}};
  std::atomic<uint32_t> word = 0;
  EXPECT_EQ(SpinWait(&word, 1, claim), 0u);
  EXPECT_EQ(word, 7u);
}

// A caller that finds the function running marks the word, and returns once it reads done.
TEST(OnceInit, AWaiterMarksTheWordAndReturnsWhenItIsDone) {
  OnceWord word;
  std::promise<void> gate;
  const std::shared_future<void> opened = gate.get_future().share();
  std::thread runner([&] { OnceInit(&word, [&] { opened.wait(); }); });
  while (word.state == kOnceNotStarted) std::this_thread::yield();

  std::atomic<bool> returned = false;
  std::thread waiter([&] {
    OnceInit(&word, [] { ADD_FAILURE() << "ran twice"; });
    returned = true;
  });
  while (word.state != kOnceRunningWithWaiters) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(returned);
  gate.set_value();
  waiter.join();
  runner.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(word.state, kOnceDone);
}

int plain_function_runs = 0;
void CountRun() { ++plain_function_runs; }

TEST(OnceInit, TakesAPlainFunction) {
  plain_function_runs = 0;
  OnceWord word;
  OnceInit(&word, CountRun);
  OnceInit(&word, &CountRun);
  EXPECT_EQ(plain_function_runs, 1);
}

TEST(OnceInit, BackingOffLeavesErrnoAsItWas) {
  OnceWord word;
  for (const int loop : {0, 1, 2, 40}) {
    errno = EDOM;
    SpinLockDelay(&word.state, kOnceRunning, loop);
    EXPECT_EQ(errno, EDOM) << loop;
  }
}

TEST(ThreadPool, TheDefaultPoolIsMadeOnceForAllThreads) {
  std::vector<std::future<ThreadPool*>> pools;
  for (int i = 0; i < 4; ++i) pools.push_back(std::async(std::launch::async, DefaultThreadPool));
  for (auto& pool : pools) EXPECT_EQ(pool.get(), DefaultThreadPool());
  // With all its workers busy, it refuses more work.
  std::atomic<int> started = 0;
  std::promise<void> gate;
  const std::shared_future<void> opened = gate.get_future().share();
  for (int i = 0; i < kDefaultThreadCount; ++i) {
    DefaultThreadPool()->AddTask([&started, opened] {
      ++started;
      opened.wait();
    });
  }
  // Each task holds its worker until the gate opens, so every worker takes one in the end.
  while (started < kDefaultThreadCount) std::this_thread::yield();
  EXPECT_FALSE(DefaultThreadPool()->TryAdd([] {}));
  gate.set_value();
}

TEST(PerThread, ThreadsDoNotSeeEachOthersValues) {
  PerThreadValue<int> values(-2);
  PerThreadObject<int> objects;
  *values.Get() = 5;
  *objects.GetSlot() = std::make_unique<int>(7);
  std::thread([&] {
    EXPECT_EQ(*values.Get(), -2);
    EXPECT_EQ(*objects.GetSlot(), nullptr);
  }).join();
  EXPECT_EQ(*values.Get(), 5);
  EXPECT_EQ(**objects.GetSlot(), 7);
}

}  // namespace
}  // namespace base
