#include "vocalis/framework/threads/thread_pool.h"

#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/android/host_log.h"
#include "tests/support/messages/messages.h"

namespace sarno {
namespace {

using namespace test_support;

class Task : public Thread {
 public:
  explicit Task(std::function<Res(Runnable&)> body) : body_(std::move(body)) {}
  Res Run() override { return body_(*this); }

 private:
  std::function<Res(Runnable&)> body_;
};

std::unique_ptr<Task> Returning(int code) {
  return std::make_unique<Task>([code](Runnable&) { return Res(code); });
}

// Sets `running`, then lasts until it is interrupted.
std::unique_ptr<Task> Spinning(Future* running) {
  return std::make_unique<Task>([running](Runnable& self) {
    running->Set(Res());
    while (!self.IsInterrupted()) std::this_thread::yield();
    return Res(kStatusInterrupted);
  });
}

TEST(ThreadTest, JoinReportsHowTheBodyEnded) {
  const auto failing = Returning(-5);
  EXPECT_THAT(failing->Join(), IsOk()) << "before it has started";
  ASSERT_THAT(failing->Start(), IsOk());
  EXPECT_THAT(failing->Join(), HasCode(-5));

  Task throwing([](Runnable&) -> Res { throw std::length_error("too long"); });
  ASSERT_THAT(throwing.Start(), IsOk());
  EXPECT_THAT(throwing.Join(), FailsWith(kStatusProcessingFailed, "too long"));
}

TEST(ThreadPoolTest, EachFutureGetsItsTasksResult) {
  Future futures[50];
  ThreadPool pool(3, /*create_now=*/true);
  ASSERT_THAT(pool.Start(), IsOk());
  for (int i = 0; i < 50; ++i) ASSERT_THAT(pool.Schedule(Returning(-i), &futures[i]), IsOk());
  for (int i = 0; i < 50; ++i) EXPECT_THAT(futures[i].Wait(), HasCode(-i));
}

TEST(ThreadPoolTest, GrowsToItsLimitAndReleasesEveryWaiterAtShutdown) {
  Future running[2], interrupted[2], dropped;
  ThreadPool pool(2, /*create_now=*/false);
  ASSERT_THAT(pool.Start(), IsOk());
  for (int i = 0; i < 2; ++i) {
    pool.Schedule(Spinning(&running[i]), &interrupted[i]);
    running[i].Wait();
  }
  pool.Schedule(Returning(0), &dropped);

  EXPECT_THAT(pool.Shutdown(), IsOk());
  EXPECT_THAT(dropped.Wait(), HasCode(kStatusPoolClosed));
  for (Future& future : interrupted) EXPECT_THAT(future.Wait(), HasCode(kStatusInterrupted));
  EXPECT_THAT(pool.Schedule(Returning(0)), HasCode(kStatusPoolClosed));
  Future refused;  // Its task never runs, so only the refusal can release its waiter.
  EXPECT_THAT(pool.Schedule(Returning(0), &refused), HasCode(kStatusPoolClosed));
  EXPECT_THAT(refused.Wait(), HasCode(kStatusPoolClosed));
  EXPECT_THAT(pool.Shutdown(), HasCode(kStatusAlreadyShutDown));
}

TEST(ThreadPoolTest, APoolThatNeverStartedEndsQuietly) {
  const host::LogCapture log;
  Future future;
  ThreadPool(2, /*create_now=*/true).Schedule(Returning(0), &future);
  EXPECT_THAT(future.Wait(), HasCode(kStatusPoolClosed));
  EXPECT_TRUE(log.entries().empty());
}

}  // namespace
}  // namespace sarno
