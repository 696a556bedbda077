// The stabiliser's data-parallel loops.
//
// An invoker is a copyable function object whose const call operator processes a range of indices.
// Every thread of a loop works on a copy of its own, so an invoker may keep scratch in mutable
// members. An exception that an invoker throws is thrown again on the calling thread.
#pragma once

#include <atomic>
#include <functional>

namespace video::stabilization {

enum ParallelInvokerMode {
  PARALLEL_INVOKER_NONE = 0,  // One call of the invoker itself, on the calling thread.
  PARALLEL_INVOKER_THREAD_POOL = 1,
  PARALLEL_INVOKER_OPENMP = 2,
  PARALLEL_INVOKER_UNSUPPORTED = 3,  // Becomes OpenMP, with a warning, at the next loop.
  PARALLEL_INVOKER_MAX_VALUE = 4,
};

// The mode of every loop in the process; initially PARALLEL_INVOKER_UNSUPPORTED.
extern std::atomic<int> FLAGS_parallel_invoker_mode;

inline constexpr int parallel_worker_count = 4;

struct BlockedRange {
  unsigned begin;
  unsigned end;  // Exclusive.
  unsigned grain = 1;
};

struct BlockedRange2D {
  BlockedRange rows;
  BlockedRange cols;
};

namespace internal {

// Returns the mode in force, which is one of the first three.
int CheckParallelInvokerMode();

// Runs a loop in one of the two threaded modes, on a copy of `body` per thread.
void RunThreaded(int mode, const BlockedRange& range,
                 const std::function<void(const BlockedRange&)>& body);

}  // namespace internal

// Returns once every index of [start, end) has been processed. The thread pool is handed blocks of
// `grain` indices.
template <typename Invoker>
void ParallelFor(unsigned start, unsigned end, unsigned grain, const Invoker& invoker) {
  const int mode = internal::CheckParallelInvokerMode();
  if (mode == PARALLEL_INVOKER_NONE) {
    invoker(BlockedRange{start, end});
  } else {
    internal::RunThreaded(mode, {start, end, grain}, invoker);
  }
}

// The same over a rectangle, which the threaded modes cut into single rows whatever the grain.
template <typename Invoker>
void ParallelFor2D(unsigned row_start, unsigned row_end, unsigned col_start, unsigned col_end,
                   unsigned /*grain*/, const Invoker& invoker) {
  const BlockedRange cols{col_start, col_end};
  const int mode = internal::CheckParallelInvokerMode();
  if (mode == PARALLEL_INVOKER_NONE) {
    invoker(BlockedRange2D{{row_start, row_end}, cols});
  } else {
    internal::RunThreaded(mode, {row_start, row_end}, [invoker, cols](const BlockedRange& rows) {
      invoker(BlockedRange2D{rows, cols});
    });
  }
}

// Calls `body(i)` for every i below `count`.
template <typename Body>
void ParallelForEach(unsigned count, const Body& body) {
  ParallelFor(0, count, 1, [body](const BlockedRange& range) {
    for (unsigned i = range.begin; i < range.end; ++i) body(i);
  });
}

}  // namespace video::stabilization
