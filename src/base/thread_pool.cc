#include "base/thread_pool.h"

#include <system_error>

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "thread/port/threadpool"

namespace base {

ThreadPool::ThreadPool(int num_threads) : num_threads_(num_threads == 0 ? 1 : num_threads) {
  CHECK_WITH_TEXT(num_threads_ > 0, "num_threads > 0");
}

ThreadPool::~ThreadPool() { JoinAll(); }

void ThreadPool::StartWorkers() {
  // A pool short of workers would queue work for threads that do not exist, and one without any
  // would drop its tasks unrun, so a failed start is fatal.
  try {
    while (workers_.size() < num_threads_) workers_.emplace_back([this] { RunWorker(); });
  } catch (const std::system_error& error) {
    LOG(FATAL) << "Cannot start a worker thread: " << error.what();
  }
}

void ThreadPool::Add(Closure* closure) {
  AddTask([closure] { closure->Run(); });
}

void ThreadPool::AddTask(Task task) {
  MutexLock lock(&mutex_);
  queue_.push_back(std::move(task));
  wake_up_.SignalAll();
}

bool ThreadPool::TryAdd(Task task) {
  MutexLock lock(&mutex_);
  const bool has_free_worker = queue_.size() + running_ < num_threads_;
  if (has_free_worker) queue_.push_back(std::move(task));
  wake_up_.SignalAll();
  return has_free_worker;
}

void ThreadPool::JoinAll() {
  {
    MutexLock lock(&mutex_);
    stopping_ = true;
    wake_up_.SignalAll();
  }
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void ThreadPool::RunWorker() {
  // The task is destroyed outside the lock, since what it holds may use the pool.
  for (Task task; TakeTask(&task); task = nullptr) {
    task();
    MutexLock lock(&mutex_);
    --running_;
  }
}

bool ThreadPool::TakeTask(Task* task) {
  MutexLock lock(&mutex_);
  while (queue_.empty() && !stopping_) wake_up_.Wait(&mutex_);
  if (queue_.empty()) return false;
  *task = std::move(queue_.front());
  queue_.pop_front();
  ++running_;
  return true;
}

ThreadPool* DefaultThreadPool() {
  static ThreadPool* const pool = [] {
    auto* started = new ThreadPool(kDefaultThreadCount);
    started->StartWorkers();
    return started;
  }();
  return pool;
}

}  // namespace base
