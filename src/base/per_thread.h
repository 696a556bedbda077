// Values of which each thread has its own, and which, unlike thread_local ones, can be members and
// die with their owner. A thread uses its value without a lock.
#pragma once

#include <memory>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/mutex.h"

namespace base {

template <typename T>
class PerThreadValue {
 public:
  explicit PerThreadValue(T default_value = T()) : default_value_(std::move(default_value)) {}

  // The calling thread's value, at first a copy of the default. Its address never changes.
  T* Get() {
    MutexLock lock(&mutex_);
    return &values_.try_emplace(std::this_thread::get_id(), default_value_).first->second;
  }

 private:
  const T default_value_;
  Mutex mutex_;
  std::unordered_map<std::thread::id, T> values_;
};

template <typename T>
class PerThreadObject {
 public:
  // The calling thread's slot, empty until the thread fills it. Its address never changes.
  std::unique_ptr<T>* GetSlot() {
    MutexLock lock(&mutex_);
    return &slots_[std::this_thread::get_id()];
  }

 private:
  Mutex mutex_;
  std::unordered_map<std::thread::id, std::unique_ptr<T>> slots_;
};

}  // namespace base
