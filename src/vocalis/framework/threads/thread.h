// Work that reports a Res, and a thread to run it on.
#pragma once

#include <pthread.h>

#include <atomic>

#include "vocalis/framework/object.h"
#include "vocalis/framework/status.h"

namespace speech {

// Polled by long work to learn that it should stop.
class InterruptedCallback {
 public:
  virtual ~InterruptedCallback() = default;
  virtual bool IsInterrupted() const = 0;
};

}  // namespace speech

namespace sarno {

class Runnable : public Object {
 public:
  virtual Res Run() = 0;

  // Only raises a flag, from any thread. Work that never looks at it runs to its end.
  void Interrupt() { interrupted_ = true; }
  bool IsInterrupted() const { return interrupted_; }

 private:
  // An atomic flag, not a lock: the flag is the only state shared, and each read or write of it is
  // whole and seen by the other threads, as under a mutex.
  std::atomic<bool> interrupted_{false};
};

// Runs its own Run() on a new thread. Once started, it must be joined before it is destroyed.
class Thread : public Runnable {
 public:
  Res Run() override { return Res(); }

  // Fails with kStatusThreadCreateFailed. Does nothing while the thread is yet to be joined: a
  // second system thread would take the place of the first, which could then never be joined.
  Res Start();

  // Waits for Run() and returns its error, or else kStatusThreadJoinFailed, or else success. A
  // thread that never started has nothing to wait for, and joining the handle that it does not have
  // would be undefined: a pool whose workers were made but never started joins them all.
  Res Join();

 private:
  static void* ThreadMain(void* self);

  pthread_t handle_{};
  bool joinable_ = false;
  Res run_status_;
};

}  // namespace sarno
