#include "pictor/stabilize/motion/support/parallel_invoker.h"

#include <algorithm>
#include <exception>
#include <map>
#include <thread>

#include "base/logging.h"
#include "base/mutex.h"
#include "base/thread_pool.h"

namespace video::stabilization {

std::atomic<int> FLAGS_parallel_invoker_mode{PARALLEL_INVOKER_UNSUPPORTED};

namespace internal {
namespace {

using Body = std::function<void(const BlockedRange&)>;

// What the threads of one loop share: their copies of the body, and the first exception.
class LoopState {
 public:
  explicit LoopState(const Body& prototype) : prototype_(prototype) {}

  void Run(const BlockedRange& block) noexcept {
    try {
      BodyOfThisThread()(block);
    } catch (...) {
      base::MutexLock lock(&mutex_);
      if (!exception_) exception_ = std::current_exception();
    }
  }

  // To be called once all threads are done.
  void RethrowException() const {
    if (exception_) std::rethrow_exception(exception_);
  }

 private:
  // A thread copies the body when it first runs a block, so a team thread left without indices
  // makes no copy; the bodies keep only scratch, which no caller sees.
  const Body& BodyOfThisThread() {
    base::MutexLock lock(&mutex_);
    return bodies_.try_emplace(std::this_thread::get_id(), prototype_).first->second;
  }

  const Body& prototype_;
  base::Mutex mutex_;
  std::map<std::thread::id, Body> bodies_;
  std::exception_ptr exception_;
};

void RunOnThreadPool(const BlockedRange& range, LoopState* loop) {
  // Blocks of no index would never reach the end of the range.
  CHECK_GE(range.grain, 1u);
  base::Mutex mutex;
  base::CondVar all_done;
  unsigned pending = (range.end - range.begin + range.grain - 1) / range.grain;

  for (unsigned begin = range.begin; begin < range.end;) {
    const BlockedRange block{begin, begin + std::min(range.grain, range.end - begin)};
    const auto task = [&, block] {
      loop->Run(block);
      base::MutexLock lock(&mutex);
      if (--pending == 0) all_done.SignalAll();
    };
    if (!base::DefaultThreadPool()->TryAdd(task)) task();
    begin = block.end;
  }

  base::MutexLock lock(&mutex);
  while (pending > 0) all_done.Wait(&mutex);
}

void RunOnOpenMpTeam(const BlockedRange& range, LoopState* loop) {
  // Waking the team for a single index would only make the caller wait for it.
#pragma omp parallel for schedule(static) \
    num_threads(parallel_worker_count) if (range.end - range.begin > 1)
  for (unsigned i = range.begin; i < range.end; ++i) loop->Run({i, i + 1});
}

}  // namespace

int CheckParallelInvokerMode() {
  if (FLAGS_parallel_invoker_mode > PARALLEL_INVOKER_OPENMP) {
    LOG(WARNING) << "Unsupported invoker mode selected on Android. Falling back to OpenMP mode";
    FLAGS_parallel_invoker_mode = PARALLEL_INVOKER_OPENMP;
  }
  CHECK_GE(FLAGS_parallel_invoker_mode, 0) << "Invalid invoker mode specified.";
  return FLAGS_parallel_invoker_mode;
}

void RunThreaded(int mode, const BlockedRange& range, const Body& body) {
  // A reversed range would count its indices around the unsigned range, and the pool would wait
  // for blocks that it never hands out.
  CHECK_LE(range.begin, range.end);
  LoopState loop(body);
  if (mode == PARALLEL_INVOKER_THREAD_POOL) {
    RunOnThreadPool(range, &loop);
  } else {
    RunOnOpenMpTeam(range, &loop);
  }
  loop.RethrowException();
}

}  // namespace internal
}  // namespace video::stabilization
