#include "jni/live_handles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace jni {
namespace {

// Counts its living instances.
struct Tracked {
  explicit Tracked(std::atomic<int>* alive) : alive(alive) { ++*alive; }
  ~Tracked() { --*alive; }
  std::atomic<int>* alive;
};

struct Other {};

TEST(LiveHandles, AHandleIsLiveFromAddToRelease) {
  std::atomic<int> alive = 0;
  const jlong handle = LiveHandles::Add(std::make_shared<Tracked>(&alive));
  EXPECT_EQ(LiveHandles::Find<Tracked>(handle, "test")->alive, &alive);
  EXPECT_NE(LiveHandles::Release<Tracked>(handle, "test"), nullptr);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(LiveHandles::Find<Tracked>(handle, "test"), nullptr);
  EXPECT_EQ(LiveHandles::Release<Tracked>(handle, "test"), nullptr);
}

TEST(LiveHandles, RefusesNullUnknownAndMistypedHandles) {
  std::atomic<int> alive = 0;
  EXPECT_EQ(LiveHandles::Add(std::shared_ptr<Tracked>()), 0);
  const jlong handle = LiveHandles::Add(std::make_shared<Tracked>(&alive));
  EXPECT_EQ(LiveHandles::Find<Tracked>(0, "test"), nullptr);
  EXPECT_EQ(LiveHandles::Find<Tracked>(handle + 8, "test"), nullptr);
  EXPECT_EQ(LiveHandles::Find<Other>(handle, "test"), nullptr);
  EXPECT_EQ(LiveHandles::Release<Other>(handle, "test"), nullptr);
  EXPECT_EQ(alive, 1);
  LiveHandles::Release<Tracked>(handle, "test");
  EXPECT_EQ(alive, 0);
}

// The next object may well be given the memory of one freed before it; here it is given the same.
TEST(LiveHandles, AReleasedHandleStaysRefusedWhenAnotherObjectTakesItsMemory) {
  static std::atomic<int> alive = 0;
  static Tracked storage(&alive);
  const auto at_storage = [] { return std::shared_ptr<Tracked>(&storage, [](Tracked*) {}); };
  const jlong first = LiveHandles::Add(at_storage());
  LiveHandles::Release<Tracked>(first, "test");
  const jlong second = LiveHandles::Add(at_storage());
  EXPECT_NE(second, first);
  EXPECT_EQ(LiveHandles::Find<Tracked>(first, "test"), nullptr);
  EXPECT_FALSE(LiveHandles::TakeTurn<Tracked>(first, "test"));
  EXPECT_EQ(LiveHandles::Release<Tracked>(first, "test"), nullptr);
  EXPECT_EQ(LiveHandles::Release<Tracked>(second, "test").get(), &storage);
}

TEST(LiveHandles, ABorrowerKeepsAReleasedObjectUntilItLetsGo) {
  std::atomic<int> alive = 0;
  const jlong handle = LiveHandles::Add(std::make_shared<Tracked>(&alive));
  std::shared_ptr<Tracked> borrowed = LiveHandles::Find<Tracked>(handle, "test");
  LiveHandles::Release<Tracked>(handle, "test");
  EXPECT_EQ(LiveHandles::Find<Tracked>(handle, "test"), nullptr);
  EXPECT_EQ(alive, 1);
  borrowed.reset();
  EXPECT_EQ(alive, 0);
}

TEST(LiveHandles, OfThreadsThatReleaseOneHandleOnlyOneGetsTheObject) {
  constexpr int kRounds = 200;
  constexpr int kThreads = 4;
  std::atomic<int> alive = 0;
  for (int round = 0; round < kRounds; ++round) {
    const jlong handle = LiveHandles::Add(std::make_shared<Tracked>(&alive));
    std::atomic<int> winners = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        LiveHandles::Find<Tracked>(handle, "test");
        if (LiveHandles::Release<Tracked>(handle, "test") != nullptr) ++winners;
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(winners, 1);
  }
  EXPECT_EQ(alive, 0);
}

// Counts how many calls are inside it at once, and the most there ever were.
struct Crowded {
  void Enter() {
    const int now = ++inside;
    for (int most = most_inside; now > most && !most_inside.compare_exchange_weak(most, now);) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    --inside;
  }
  std::atomic<int> inside = 0;
  std::atomic<int> most_inside = 0;
};

// The most calls at once on one object from eight threads that each take whole turns.
int MostCallsAtOnceInWholeTurns() {
  constexpr int kThreads = 8;
  constexpr int kCalls = 200;
  const jlong handle = LiveHandles::Add(std::make_shared<Crowded>());
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      for (int call = 0; call < kCalls; ++call) {
        LiveHandles::TakeTurn<Crowded>(handle, "test")->Enter();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const int most = LiveHandles::Find<Crowded>(handle, "test")->most_inside;
  LiveHandles::Release<Crowded>(handle, "test");
  return most;
}

TEST(LiveHandles, WholeTurnsAreTakenOneAtATimeAndSharedOnesTogether) {
  EXPECT_EQ(MostCallsAtOnceInWholeTurns(), 1);
  // Each of two shared turns waits, inside its turn, for the other to be inside its own: only
  // turns that let each other in end.
  const jlong handle = LiveHandles::Add(std::make_shared<int>(0));
  std::atomic<int> inside = 0;
  const auto share_with_the_other = [&] {
    const auto turn = LiveHandles::ShareTurn<int>(handle, "test");
    ++inside;
    while (inside < 2) std::this_thread::yield();
  };
  std::thread other(share_with_the_other);
  share_with_the_other();
  other.join();
  LiveHandles::Release<int>(handle, "test");
}

TEST(LiveHandles, AReaderWaitsForTheWholeTurnAndAWholeTurnForTheReaders) {
  const jlong handle = LiveHandles::Add(std::make_shared<int>(0));
  auto writer = LiveHandles::TakeTurn<int>(handle, "test");
  std::future<int> read =
      std::async(std::launch::async, [&] { return *LiveHandles::ShareTurn<int>(handle, "test"); });
  EXPECT_EQ(read.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  *writer = 7;
  writer = {};
  EXPECT_EQ(read.get(), 7);

  auto reader = LiveHandles::ShareTurn<int>(handle, "test");
  std::future<void> write =
      std::async(std::launch::async, [&] { *LiveHandles::TakeTurn<int>(handle, "test") = 8; });
  EXPECT_EQ(write.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_EQ(*reader, 7);
  reader = {};
  write.get();
  EXPECT_EQ(*LiveHandles::ShareTurn<int>(handle, "test"), 8);
  LiveHandles::Release<int>(handle, "test");
}

// A release does not wait for the call that has the turn, and the calls that wait are refused; the
// object lives until that call ends.
TEST(LiveHandles, AReleaseDuringATurnRefusesTheCallsThatWait) {
  std::atomic<int> alive = 0;
  const jlong handle = LiveHandles::Add(std::make_shared<Tracked>(&alive));
  auto running = LiveHandles::TakeTurn<Tracked>(handle, "test");
  std::vector<std::future<bool>> waiting;
  for (int i = 0; i < 3; ++i) {
    waiting.push_back(std::async(std::launch::async, [&, whole = i % 2 == 0] {
      return whole ? static_cast<bool>(LiveHandles::TakeTurn<Tracked>(handle, "test"))
                   : static_cast<bool>(LiveHandles::ShareTurn<Tracked>(handle, "test"));
    }));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(LiveHandles::Release<Tracked>(handle, "test")->alive, &alive);
  EXPECT_FALSE(LiveHandles::TakeTurn<Tracked>(handle, "test"));
  EXPECT_EQ(alive, 1);
  running = {};
  for (std::future<bool>& call : waiting) EXPECT_FALSE(call.get());
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace jni
