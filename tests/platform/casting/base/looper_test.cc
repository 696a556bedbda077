#include <gtest/gtest.h>
#include <skyra/looper.h>

#include <functional>
#include <future>
#include <numeric>

namespace skyra {
namespace {

class FunctionHandler : public AHandler {
 public:
  explicit FunctionHandler(std::function<void(uint32_t)> receive) : mReceive(std::move(receive)) {}

 private:
  void onMessageReceived(const sp<AMessage>& message) override { mReceive(message->what()); }

  std::function<void(uint32_t)> mReceive;
};

sp<ALooper> startLooper() {
  sp<ALooper> looper = new ALooper;
  looper->start(/*runOnCallingThread=*/false, /*canCallJava=*/false, /*priority=*/0);
  return looper;
}

void post(uint32_t what, int32_t target) { sp<AMessage>(new AMessage(what, target))->post(); }

TEST(Looper, DeliversInOrderAndOnlyToLiveHandlers) {
  std::vector<uint32_t> expected(100);
  std::iota(expected.begin(), expected.end(), 0);
  std::vector<uint32_t> received;
  std::promise<void> done;
  const auto receive = [&](uint32_t what) {
    received.push_back(what);
    if (received.size() == expected.size()) done.set_value();
  };
  const sp<ALooper> looper = startLooper();
  const sp<AHandler> live = new FunctionHandler(receive);
  looper->registerHandler(live);
  const int32_t gone = looper->registerHandler(new FunctionHandler(receive));
  for (uint32_t what : expected) {
    post(what, gone);
    post(what, live->id());
  }
  done.get_future().wait();
  EXPECT_EQ(received, expected);
}

TEST(Looper, SurvivesLosingItsLastReferenceOnItsOwnThread) {
  sp<ALooper> looper = startLooper();
  const auto released = std::make_shared<std::promise<void>>();
  const sp<AHandler> handler = new FunctionHandler([&looper, released](uint32_t) {
    looper.clear();
    released->set_value();
  });
  const auto has_released = released->get_future();
  post(0, looper->registerHandler(handler));
  has_released.wait();
  EXPECT_TRUE(handler->looper() == nullptr);
}

}  // namespace
}  // namespace skyra
