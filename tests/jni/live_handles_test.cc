#include "jni/live_handles.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace jni
