// A fixed set of worker threads that take tasks from one queue, first in, first out.
#pragma once

#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "base/callback.h"
#include "base/mutex.h"

namespace base {

class ThreadPool {
 public:
  // A task must not throw.
  using Task = std::function<void()>;

  // 0 means 1; a negative count is fatal. No thread runs before StartWorkers().
  explicit ThreadPool(int num_threads);

  // Waits for the queued tasks, as JoinAll() does.
  ~ThreadPool();

  // Call once. A thread that cannot be created is fatal.
  void StartWorkers();

  // The pool does not delete the closure; a one-shot closure deletes itself.
  void Add(Closure* closure);
  void AddTask(Task task);

  // Queues the task only if a worker is free for it; otherwise the caller should run it. This keeps
  // nested parallel loops from queueing work that no thread would reach.
  bool TryAdd(Task task);

  // Returns when the queue is drained and the workers have ended. Later tasks never run.
  void JoinAll();

 private:
  void RunWorker();

  // Waits for a task and counts it as running. False when the pool has stopped and drained.
  bool TakeTask(Task* task);

  const int num_threads_;
  std::vector<std::thread> workers_;

  Mutex mutex_;  // Guards all below.
  CondVar wake_up_;
  std::deque<Task> queue_;
  int running_ = 0;
  bool stopping_ = false;
};

inline constexpr int kDefaultThreadCount = 4;

// The process-wide pool, started on first use and never destroyed.
ThreadPool* DefaultThreadPool();

}  // namespace base
