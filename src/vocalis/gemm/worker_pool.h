// Threads that stay between products, each with scratch memory of its own. They spin for a while
// before they sleep, because products tend to come back to back.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "vocalis/framework/threads/mutex.h"
#include "vocalis/gemm/block_allocator.h"

namespace vennick {

// A number that threads wait for.
class WatchedValue {
 public:
  void Add(int change);

  // Returns the value once it is not `old`.
  int WaitForChange(int old);

 private:
  std::atomic<int> value_ = 0;
  sarno::Mutex mutex_;
  sarno::CondVar changed_;
};

// For one caller at a time.
class WorkerPool {
 public:
  using Task = std::function<void(int index, BlockAllocator* allocator)>;

  WorkerPool();
  ~WorkerPool();

  // Runs the task for each index below `count` and waits for all. The calling thread takes the
  // last, and any for which no worker could be started.
  void Run(int count, const Task& task);

 private:
  class WorkerThread;

  void CreateWorkers(int count);

  WatchedValue unfinished_;
  BlockAllocator caller_allocator_;
  std::vector<std::unique_ptr<WorkerThread>> workers_;
};

}  // namespace vennick
