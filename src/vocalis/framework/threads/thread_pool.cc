#include "vocalis/framework/threads/thread_pool.h"

#include <utility>

#include "base/logging.h"
#include "vocalis/framework/catching.h"

namespace sarno {

void Future::Set(const Res& status) {
  const sarno::MutexLock lock(&mutex_);
  status_ = status;
  done_ = true;
  done_changed_.Signal();
}

Res Future::Wait() {
  const sarno::MutexLock lock(&mutex_);
  while (!done_) done_changed_.Wait(&mutex_);
  return status_;
}

class ThreadPool::ThreadPoolThread : public Thread {
 public:
  explicit ThreadPoolThread(ThreadPool* pool) : pool_(pool) {}

  Res Run() override {
    while (pool_->GetNextTask(&task_)) {
      const Res status = CatchingExceptions([this] { return task_.runnable->Run(); });
      if (task_.future != nullptr) task_.future->Set(status);
    }
    return Res();
  }

  // The caller holds the pool's mutex.
  void InterruptTask() {
    if (task_.runnable) task_.runnable->Interrupt();
  }

 private:
  ThreadPool* const pool_;
  Task task_;
};

ThreadPool::ThreadPool(uint32_t max_threads, bool create_now) : max_threads_(max_threads) {
  while (create_now && workers_.size() < max_threads_) {
    workers_.push_back(std::make_unique<ThreadPoolThread>(this));
  }
}

ThreadPool::~ThreadPool() {
  // A pool that was shut down before is no error here.
  if (const Res status = Shutdown(); status.code() != kStatusAlreadyShutDown && status.is_error()) {
    LOG(ERROR) << "Error shutting down threadpool: " << status;
  }
  JoinAll();
}

Res ThreadPool::Start() {
  const sarno::MutexLock lock(&mutex_);
  for (const auto& worker : workers_) RETURN_IF_FAILED(worker->Start());
  started_ = true;
  return Res();
}

Res ThreadPool::Schedule(std::unique_ptr<Runnable> runnable, Future* future) {
  const sarno::MutexLock lock(&mutex_);
  if (shut_down_) {
    // The refused task never runs, so whoever waits on its future would otherwise wait for ever.
    if (future != nullptr) future->Set(Res(kStatusPoolClosed));
    return Res(kStatusPoolClosed);
  }
  queue_.push_back({std::move(runnable), future});
  work_available_.Signal();
  if (running_tasks_ == workers_.size() && workers_.size() < max_threads_) {
    workers_.push_back(std::make_unique<ThreadPoolThread>(this));
    if (started_) return workers_.back()->Start();
  }
  return Res();
}

bool ThreadPool::GetNextTask(Task* slot) {
  const sarno::MutexLock lock(&mutex_);
  if (slot->runnable) --running_tasks_;
  *slot = Task();
  while (!shut_down_ && queue_.empty()) work_available_.Wait(&mutex_);
  if (shut_down_) return false;
  *slot = std::move(queue_.front());
  queue_.pop_front();
  ++running_tasks_;
  return true;
}

Res ThreadPool::Shutdown() {
  const sarno::MutexLock lock(&mutex_);
  if (shut_down_) return Res(kStatusAlreadyShutDown, false);
  shut_down_ = true;
  work_available_.SignalAll();
  for (const auto& worker : workers_) worker->InterruptTask();
  // The tasks that will not run have their futures set, or whoever waits on one would wait for
  // ever.
  for (const Task& dropped : queue_) {
    if (dropped.future != nullptr) dropped.future->Set(Res(kStatusPoolClosed));
  }
  queue_.clear();
  return Res();
}

ThreadPool::ThreadPoolThread* ThreadPool::WorkerAt(size_t index) {
  const sarno::MutexLock lock(&mutex_);
  return index < workers_.size() ? workers_[index].get() : nullptr;
}

void ThreadPool::JoinAll() {
  const sarno::MutexLock joining(&join_mutex_);
  // The workers need the other mutex to finish, so it is not held across a join.
  for (size_t i = 0; ThreadPoolThread* worker = WorkerAt(i); ++i) {
    const Res status = worker->Join();
    if (status.is_error()) LOG(ERROR) << "Faild to Join thread " << i << ": " << status;
  }
  const sarno::MutexLock lock(&mutex_);
  workers_.clear();
}

}  // namespace sarno
