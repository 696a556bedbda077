#include <skyra/looper.h>
#include <skyra/runtime.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace skyra {

class ALooper::Queue {
 public:
  void push(const sp<AMessage>& message) {
    std::lock_guard lock(mMutex);
    mMessages.push_back(message);
    mChanged.notify_one();
  }

  // Waits for a message. Null once the queue is closed.
  sp<AMessage> pop() {
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [this] { return mClosed || !mMessages.empty(); });
    if (mClosed) return nullptr;
    sp<AMessage> message = std::move(mMessages.front());
    mMessages.pop_front();
    return message;
  }

  void close() {
    std::lock_guard lock(mMutex);
    mClosed = true;
    mChanged.notify_one();
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::deque<sp<AMessage>> mMessages;
  bool mClosed = false;
};

// The handlers of all loopers, by identifier.
class ALooper::Roster {
 public:
  struct Entry {
    wp<AHandler> handler;
    std::weak_ptr<Queue> queue;
  };

  static Roster& get() {
    static auto& roster = *new Roster;
    return roster;
  }

  int32_t add(Entry entry) {
    std::lock_guard lock(mMutex);
    mEntries[++mLastId] = std::move(entry);
    return mLastId;
  }

  void remove(int32_t id) {
    std::lock_guard lock(mMutex);
    mEntries.erase(id);
  }

  // An empty entry for an unknown identifier.
  Entry find(int32_t id) {
    std::lock_guard lock(mMutex);
    const auto found = mEntries.find(id);
    return found != mEntries.end() ? found->second : Entry();
  }

 private:
  std::mutex mMutex;
  std::map<int32_t, Entry> mEntries;
  int32_t mLastId = 0;
};

AHandler::~AHandler() { ALooper::unregisterHandler(mId); }

sp<ALooper> AHandler::looper() const { return mLooper.promote(); }

ALooper::ALooper() : mQueue(std::make_shared<Queue>()) {}

ALooper::~ALooper() {
  mQueue->close();
  if (mThread.get_id() == std::this_thread::get_id()) mThread.detach();
  if (mThread.joinable()) mThread.join();
}

int ALooper::start(bool /*runOnCallingThread*/, bool canCallJava, int32_t /*priority*/) {
  mThread = std::thread(run, mQueue, canCallJava);
  return 0;
}

int32_t ALooper::registerHandler(const sp<AHandler>& handler) {
  handler->mLooper = this;
  handler->mId = Roster::get().add({handler.get(), mQueue});
  return handler->mId;
}

void ALooper::unregisterHandler(int32_t id) { Roster::get().remove(id); }

void ALooper::post(const sp<AMessage>& message) {
  if (const auto queue = Roster::get().find(message->target()).queue.lock()) queue->push(message);
}

void ALooper::run(const std::shared_ptr<Queue>& queue, bool canCallJava) {
  if (canCallJava) AndroidRuntime::attachCurrentThread("ALooper");
  while (true) {
    const sp<AMessage> message = queue->pop();
    if (message == nullptr) break;
    const sp<AHandler> handler = Roster::get().find(message->target()).handler.promote();
    if (handler != nullptr) handler->onMessageReceived(message);
  }
  if (canCallJava) AndroidRuntime::detachCurrentThread();
}

}  // namespace skyra
