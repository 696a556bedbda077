// A lock and a condition variable whose every failure is fatal.
//
// Both are initialised at compile time and need no destructor, so that one in static storage may be
// used at any moment of start-up and exit.
#pragma once

#include <pthread.h>

namespace base {

// Not recursive.
class Mutex {
 public:
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock();
  void Unlock();

  // There is no shared mode: readers exclude each other too.
  void ReaderLock() { Lock(); }
  void ReaderUnlock() { Unlock(); }

 private:
  friend class CondVar;
  pthread_mutex_t pthread_mutex_ = PTHREAD_MUTEX_INITIALIZER;
};

// Holds a mutex for the length of a scope.
class MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~MutexLock() { mutex_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* const mutex_;
};

class CondVar {
 public:
  constexpr CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Releases the held mutex until woken. Wake-ups can be spurious: test the condition in a loop.
  void Wait(Mutex* mu);
  void Signal();
  void SignalAll();

 private:
  pthread_cond_t cv_ = PTHREAD_COND_INITIALIZER;
};

}  // namespace base
