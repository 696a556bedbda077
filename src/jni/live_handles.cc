#include "jni/live_handles.h"

#include <atomic>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include "base/logging.h"
#include "base/mutex.h"

namespace jni {

class ObjectTurns {
 public:
  std::shared_mutex mutex;
  // Set once the handle is released, so that a call which waited for its turn knows.
  std::atomic<bool> released = false;
};

LiveHandles::HeldTurn::~HeldTurn() {
  if (turns_ == nullptr) return;
  if (whole_) {
    turns_->mutex.unlock();
  } else {
    turns_->mutex.unlock_shared();
  }
}

namespace {

struct Entry {
  std::shared_ptr<void> object;
  const void* type;
  std::shared_ptr<ObjectTurns> turns;
};

base::Mutex mutex;  // Guards the set.

// Never destroyed: a Java object may release its handle while the process exits.
std::unordered_map<jlong, Entry>& LiveSet() {
  static auto& set = *new std::unordered_map<jlong, Entry>;
  return set;
}

// The entry of a live handle of the type, or null after a log line.
Entry* Lookup(jlong handle, const void* type, const char* operation) {
  const auto found = LiveSet().find(handle);
  if (found != LiveSet().end() && found->second.type == type) return &found->second;
  LOG(ERROR) << operation << ": refused the handle 0x" << std::hex << handle
             << ", which names no live native object of its kind.";
  return nullptr;
}

}  // namespace

jlong LiveHandles::AddObject(std::shared_ptr<void> object, Type type) {
  if (object == nullptr) return 0;
  const base::MutexLock lock(&mutex);
  // Counted, not the object's address, which the next object may be given once this one is freed:
  // a handle that Java still holds after releasing it would then name that object.
  static jlong last_handle = 0;
  const jlong handle = ++last_handle;
  LiveSet().emplace(handle, Entry{std::move(object), type, std::make_shared<ObjectTurns>()});
  return handle;
}

std::shared_ptr<void> LiveHandles::FindObject(jlong handle, Type type, const char* operation) {
  const base::MutexLock lock(&mutex);
  const Entry* entry = Lookup(handle, type, operation);
  return entry != nullptr ? entry->object : nullptr;
}

std::shared_ptr<void> LiveHandles::ReleaseObject(jlong handle, Type type, const char* operation) {
  const base::MutexLock lock(&mutex);
  Entry* entry = Lookup(handle, type, operation);
  if (entry == nullptr) return nullptr;
  std::shared_ptr<void> object = std::move(entry->object);
  entry->turns->released = true;
  LiveSet().erase(handle);
  // The caller destroys it once the lock is let go, so a destructor may release handles too.
  return object;
}

LiveHandles::Borrowed LiveHandles::WaitForTurn(jlong handle, Type type, const char* operation,
                                               bool whole) {
  std::shared_ptr<void> object;
  std::shared_ptr<ObjectTurns> turns;
  {
    const base::MutexLock lock(&mutex);
    const Entry* entry = Lookup(handle, type, operation);
    if (entry == nullptr) return {};
    object = entry->object;
    turns = entry->turns;
  }
  // Waits without the set's lock, which every other handle needs.
  if (whole) {
    turns->mutex.lock();
  } else {
    turns->mutex.lock_shared();
  }
  const bool released = turns->released;
  HeldTurn turn(std::move(turns), whole);
  if (released) {
    LOG(ERROR) << operation << ": refused the handle 0x" << std::hex << handle
               << ", whose native object was released while this call waited for its turn.";
    return {};
  }
  return Borrowed{std::move(object), std::move(turn)};
}

}  // namespace jni
