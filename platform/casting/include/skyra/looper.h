// A looper is a thread that delivers messages to its handlers, one at a time and in posting order.
#pragma once

#include <skyra/message.h>
#include <skyra/ref_base.h>

#include <memory>
#include <thread>

namespace skyra {

class ALooper;

class AHandler : public RefBase {
 public:
  // Both are set when the handler is registered.
  int32_t id() const { return mId; }
  sp<ALooper> looper() const;

 protected:
  ~AHandler() override;
  virtual void onMessageReceived(const sp<AMessage>& message) = 0;

 private:
  friend class ALooper;

  int32_t mId = 0;
  wp<ALooper> mLooper;
};

class ALooper : public RefBase {
 public:
  ALooper();

  // Returns 0. The stand-in always starts a thread, at the ordinary priority.
  int start(bool runOnCallingThread, bool canCallJava, int32_t priority);

  // The looper holds its handlers weakly, except during a delivery.
  int32_t registerHandler(const sp<AHandler>& handler);
  static void unregisterHandler(int32_t id);

 protected:
  // Drops the undelivered messages. May run on the looper's own thread.
  ~ALooper() override;

 private:
  friend class AMessage;
  class Queue;
  class Roster;

  static void post(const sp<AMessage>& message);
  static void run(const std::shared_ptr<Queue>& queue, bool canCallJava);

  const std::shared_ptr<Queue> mQueue;  // Shared with the thread, which may outlive the looper.
  std::thread mThread;
};

}  // namespace skyra
