#include "vocalis/gemm/worker_pool.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace vennick {
namespace {

constexpr int kMaxSpins = 125'000;
constexpr int kIdleStepsPerSpin = 256;

}  // namespace

void WatchedValue::Add(int change) {
  sarno::MutexLock lock(&mutex_);
  value_ += change;
  changed_.Signal();
}

int WatchedValue::WaitForChange(int old) {
  for (int spin = 0; spin < kMaxSpins && value_ == old; ++spin) {
    for (int step = 0; step < kIdleStepsPerSpin; ++step) asm volatile("nop");
  }
  sarno::MutexLock lock(&mutex_);
  while (value_ == old) changed_.Wait(&mutex_);
  return value_;
}

// A worker keeps no state of its own beyond the count of its orders: each order is a task, a null
// task is the order to exit, and the pool's count of unfinished tasks tells the caller when all are
// done. Nothing can then move a worker into a state it must not take, so there is none to refuse.
class WorkerPool::WorkerThread {
 public:
  explicit WorkerThread(WatchedValue* unfinished) : thread_([=] { Main(unfinished); }) {}

  ~WorkerThread() {
    Start(nullptr, 0);
    thread_.join();
  }

  // The worker must be idle. Without a task it exits.
  void Start(const Task* task, int index) {
    task_ = task;
    index_ = index;
    orders_.Add(1);
  }

 private:
  void Main(WatchedValue* unfinished) {
    for (int seen = orders_.WaitForChange(0); task_ != nullptr;
         seen = orders_.WaitForChange(seen)) {
      (*task_)(index_, &allocator_);
      unfinished->Add(-1);
    }
  }

  WatchedValue orders_;  // Counts the calls of Start.
  const Task* task_ = nullptr;
  int index_ = 0;
  BlockAllocator allocator_;
  std::thread thread_;
};

WorkerPool::WorkerPool() = default;
WorkerPool::~WorkerPool() = default;

void WorkerPool::CreateWorkers(int count) {
  try {
    while (workers_.size() < count)
      workers_.push_back(std::make_unique<WorkerThread>(&unfinished_));
  } catch (const std::system_error&) {
    // The calling thread does their work.
  }
}

void WorkerPool::Run(int count, const Task& task) {
  CreateWorkers(count - 1);
  const int handed_over = std::min<int>(count - 1, workers_.size());
  unfinished_.Add(handed_over);
  for (int i = 0; i < handed_over; ++i) workers_[i]->Start(&task, i);
  for (int i = handed_over; i < count; ++i) task(i, &caller_allocator_);
  for (int left = handed_over; left > 0;) left = unfinished_.WaitForChange(left);
}

}  // namespace vennick
