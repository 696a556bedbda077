// A pool of threads that take queued tasks in order, and futures for the tasks' results.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "vocalis/framework/status.h"
#include "vocalis/framework/threads/mutex.h"
#include "vocalis/framework/threads/thread.h"

namespace sarno {

// The result of one task: set once, and waited for by one thread.
class Future {
 public:
  virtual ~Future() = default;
  virtual void Set(const Res& status);
  Res Wait();

 private:
  sarno::Mutex mutex_;
  sarno::CondVar done_changed_;
  bool done_ = false;
  Res status_;
};

class ThreadPool {
 public:
  // Without `create_now`, a worker is added whenever a task arrives and none is idle.
  ThreadPool(uint32_t max_threads, bool create_now);

  // Shuts down and joins.
  ~ThreadPool();

  // Nothing runs before this.
  Res Start();

  // Queues the task; after Shutdown() it fails with kStatusPoolClosed. The future, if any, must
  // live until it is set: to the task's result, or to kStatusPoolClosed when the task will not run.
  Res Schedule(std::unique_ptr<Runnable> runnable, Future* future = nullptr);

  // Interrupts the running tasks and drops the queued ones. A second call fails with
  // kStatusAlreadyShutDown.
  Res Shutdown();

  // Waits for the workers to end, which they do only after Shutdown().
  void JoinAll();

 private:
  struct Task {
    std::unique_ptr<Runnable> runnable;
    Future* future = nullptr;
  };
  class ThreadPoolThread;

  // Replaces the worker's finished task by the next one; false once the pool is shut down.
  bool GetNextTask(Task* slot);
  ThreadPoolThread* WorkerAt(size_t index);

  const uint32_t max_threads_;
  sarno::Mutex join_mutex_;

  sarno::Mutex mutex_;  // Guards all below, and every worker's task slot.
  sarno::CondVar work_available_;
  std::vector<std::unique_ptr<ThreadPoolThread>> workers_;
  std::deque<Task> queue_;
  // A task arrives to find an idle worker unless every worker has a task, so the count of running
  // tasks tells when to grow, as a count of idle workers would; the one mutex guards it with the
  // queue, since both change together.
  size_t running_tasks_ = 0;
  bool started_ = false;
  bool shut_down_ = false;
};

}  // namespace sarno
