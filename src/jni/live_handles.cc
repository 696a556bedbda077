#include "jni/live_handles.h"

#include <unordered_map>
#include <utility>

#include "base/logging.h"
#include "base/mutex.h"
#include "jni/values.h"

namespace jni {
namespace {

struct Entry {
  std::shared_ptr<void> object;
  const void* type;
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
  const jlong handle = ToHandle(object.get());
  const base::MutexLock lock(&mutex);
  // A live object has an address of its own, so no handle can be in the set twice.
  LiveSet().insert_or_assign(handle, Entry{std::move(object), type});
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
  LiveSet().erase(handle);
  // The caller destroys it once the lock is let go, so a destructor may release handles too.
  return object;
}

}  // namespace jni
