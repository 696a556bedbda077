#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "base/once.h"
#include "base/per_thread.h"
#include "base/thread_pool.h"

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

TEST(ThreadPoolDeathTest, AThreadThatCannotStartIsFatal) {
  const auto start_with_impossible_stack = [] {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, SIZE_MAX / 4);
    pthread_setattr_default_np(&attributes);
    ThreadPool(1).StartWorkers();
  };
  EXPECT_DEATH(start_with_impossible_stack(), "Cannot start a worker thread");
}

TEST(OnceInit, RacingCallersAllSeeTheOneCompletedRun) {
  OnceWord word;
  int runs = 0;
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
