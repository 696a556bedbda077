#include "tests/support/pipelines/allocation_watch.h"

#include <algorithm>

#include "pictor/pipelines/frame/status.h"

extern "C" void* __real_halide_malloc(void* user_context, size_t bytes);
extern "C" void __real_halide_free(void* user_context, void* block);

namespace pictor::pipelines {
namespace {

AllocationWatch* active_watch = nullptr;

}  // namespace

extern "C" void* __wrap_halide_malloc(void* user_context, size_t bytes) {
  return active_watch ? active_watch->Allocate(bytes) : __real_halide_malloc(user_context, bytes);
}

extern "C" void __wrap_halide_free(void* user_context, void* block) {
  active_watch ? active_watch->Free(block) : __real_halide_free(user_context, block);
}

AllocationWatch::AllocationWatch(int refused) : refused_(refused) { active_watch = this; }

AllocationWatch::~AllocationWatch() { active_watch = nullptr; }

void* AllocationWatch::Allocate(size_t bytes) {
  const std::lock_guard lock(mutex_);
  requested_bytes_.push_back(bytes);
  const int request = requests_++;
  if (request == refused_) return nullptr;
  void* block = __real_halide_malloc(nullptr, bytes);
  live_[block] = bytes;
  request_of_[block] = request;
  live_bytes_ += bytes;
  peak_bytes_ = std::max(peak_bytes_, live_bytes_);
  return block;
}

void AllocationWatch::Free(void* block) {
  const std::lock_guard lock(mutex_);
  if (block == nullptr) return;
  live_bytes_ -= live_[block];
  live_.erase(block);
  freed_requests_.push_back(request_of_[block]);
  request_of_.erase(block);
  __real_halide_free(nullptr, block);
}

std::string FirstMishandledAllocation(const std::function<int()>& call) {
  for (int refused = 0;; ++refused) {
    const AllocationWatch watch(refused);
    const int status = call();
    const bool was_refused = watch.requests() > refused;
    if (status != (was_refused ? kOutOfMemory : kSuccess) || watch.live_blocks() != 0) {
      return "refusing allocation " + std::to_string(refused) + " gave status " +
             std::to_string(status) + " and left " + std::to_string(watch.live_blocks()) +
             " blocks";
    }
    if (!was_refused) return "";
  }
}

}  // namespace pictor::pipelines
