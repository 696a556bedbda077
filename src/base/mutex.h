// A lock and a condition variable whose every failure is fatal.
//
// Both are initialised at compile time and need no destructor, so that one in static storage may be
// used at any moment of start-up and exit: a thread that outlives main, such as a worker of the
// process-wide pool, may still lock one while exit-time destructors run. A constant-initialised
// object cannot be told from one in storage that was never constructed, so none is destroyed, and
// there is no creation or destruction to check: destroying one that is still held goes unnoticed.
// Each library words its failed checks its own way: the texts come as a parameter, and base::Mutex
// carries the editor's.
#pragma once

#include <pthread.h>

#include "base/logging.h"

#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "base/port/mutex"

namespace base {

// The condition each failed check names.
struct MutexCheckTexts {
  const char* lock;
  const char* unlock;
  const char* wait;
  const char* signal;
  const char* signal_all;
};

inline constexpr MutexCheckTexts kMutexCheckTexts = {
    "0 == pthread_mutex_lock(&pthread_mutex_)", "0 == pthread_mutex_unlock(&pthread_mutex_)",
    "0 == pthread_cond_wait(&cv_, &mu->pthread_mutex_)", "0 == pthread_cond_signal(&cv_)",
    "0 == pthread_cond_broadcast(&cv_)"};

template <const MutexCheckTexts& kTexts>
class BasicCondVar;

// Not recursive.
template <const MutexCheckTexts& kTexts>
class BasicMutex {
 public:
  constexpr BasicMutex() = default;
  BasicMutex(const BasicMutex&) = delete;
  BasicMutex& operator=(const BasicMutex&) = delete;

  void Lock() { CHECK_WITH_TEXT(pthread_mutex_lock(&mutex_) == 0, kTexts.lock); }
  void Unlock() { CHECK_WITH_TEXT(pthread_mutex_unlock(&mutex_) == 0, kTexts.unlock); }

  // There is no shared mode: readers exclude each other too.
  void ReaderLock() { Lock(); }
  void ReaderUnlock() { Unlock(); }

 private:
  friend class BasicCondVar<kTexts>;
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
};

// Holds a mutex for the length of a scope.
template <typename M>
class BasicMutexLock {
 public:
  explicit BasicMutexLock(M* mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~BasicMutexLock() { mutex_->Unlock(); }
  BasicMutexLock(const BasicMutexLock&) = delete;
  BasicMutexLock& operator=(const BasicMutexLock&) = delete;

 private:
  M* const mutex_;
};

template <const MutexCheckTexts& kTexts>
class BasicCondVar {
 public:
  constexpr BasicCondVar() = default;
  BasicCondVar(const BasicCondVar&) = delete;
  BasicCondVar& operator=(const BasicCondVar&) = delete;

  // Releases the held mutex until woken. Wake-ups can be spurious: test the condition in a loop.
  void Wait(BasicMutex<kTexts>* mu) {
    CHECK_WITH_TEXT(pthread_cond_wait(&cv_, &mu->mutex_) == 0, kTexts.wait);
  }
  void Signal() { CHECK_WITH_TEXT(pthread_cond_signal(&cv_) == 0, kTexts.signal); }
  void SignalAll() { CHECK_WITH_TEXT(pthread_cond_broadcast(&cv_) == 0, kTexts.signal_all); }

 private:
  pthread_cond_t cv_ = PTHREAD_COND_INITIALIZER;
};

using Mutex = BasicMutex<kMutexCheckTexts>;
using MutexLock = BasicMutexLock<Mutex>;
using CondVar = BasicCondVar<kMutexCheckTexts>;

}  // namespace base

#pragma pop_macro("LOG_SOURCE")
