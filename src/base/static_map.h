// A map that start-up code fills, in which defining one key twice is fatal.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "base/logging.h"
#include "base/mutex.h"

#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "./util/registration/static_map"

namespace base {

// Keep one in a function-local static, so that it exists before its first registration.
template <typename Key, typename Value>
class StaticMap {
 public:
  // `location` says where the registration stands, for the message about a second one.
  void RegisterStaticValue(const Key& key, std::string location, Value value) {
    MutexLock lock(&mutex_);
    const auto it = internal_map_.find(key);
    CHECK_WITH_TEXT(it == internal_map_.end(), "it == static_map->internal_map_.end()")
        << "Attempting to redefine value for key " << key << ", that has been defined at "
        << it->second.location << ", at " << location;
    internal_map_.emplace(key, Entry{std::move(location), std::move(value)});
  }

  // Null for an unknown key. Entries are never removed or changed.
  const Value* GetValue(const Key& key) const {
    MutexLock lock(&mutex_);
    const auto it = internal_map_.find(key);
    return it != internal_map_.end() ? &it->second.value : nullptr;
  }

 private:
  struct Entry {
    std::string location;
    Value value;
  };

  mutable Mutex mutex_;
  std::map<Key, Entry> internal_map_;
};

}  // namespace base

#pragma pop_macro("LOG_SOURCE")
