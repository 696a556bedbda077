// A reader/writer lock whose every failure is fatal. It is not recursive.
#pragma once

#include <pthread.h>

#include "base/logging.h"

#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/rwmutex"

namespace kelvra_editing_mobile {

class RWMutex {
 public:
  RWMutex() {
    CHECK_WITH_TEXT(pthread_rwlock_init(&mutex_, nullptr) == kNoError,
                    "pthread_rwlock_init(&mutex_, __null) == kNoError");
  }
  ~RWMutex() { CHECK(pthread_rwlock_destroy(&mutex_) == kNoError); }
  RWMutex(const RWMutex&) = delete;
  RWMutex& operator=(const RWMutex&) = delete;

  void ReaderLock() { CHECK(pthread_rwlock_rdlock(&mutex_) == kNoError); }
  void ReaderUnlock() { CHECK(pthread_rwlock_unlock(&mutex_) == kNoError); }
  void WriterLock() { CHECK(pthread_rwlock_wrlock(&mutex_) == kNoError); }
  void WriterUnlock() { ReaderUnlock(); }

 private:
  static constexpr int kNoError = 0;

  pthread_rwlock_t mutex_;
};

// Holds the lock for the length of a scope.
template <void (RWMutex::*Lock)(), void (RWMutex::*Unlock)()>
class ScopedRWLock {
 public:
  explicit ScopedRWLock(RWMutex* mutex) : mutex_(mutex) { (mutex_->*Lock)(); }
  ~ScopedRWLock() { (mutex_->*Unlock)(); }
  ScopedRWLock(const ScopedRWLock&) = delete;
  ScopedRWLock& operator=(const ScopedRWLock&) = delete;

 private:
  RWMutex* const mutex_;
};

using ReaderMutexLock = ScopedRWLock<&RWMutex::ReaderLock, &RWMutex::ReaderUnlock>;
using WriterMutexLock = ScopedRWLock<&RWMutex::WriterLock, &RWMutex::WriterUnlock>;

}  // namespace kelvra_editing_mobile

#pragma pop_macro("LOG_SOURCE")
