// Observes, and on request refuses, the allocations that pipelines make for their intermediates.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pictor::pipelines {

// Sees every halide_malloc and halide_free during its lifetime. Only one may exist at a time.
class AllocationWatch {
 public:
  // `refused` is the number, from 0, of the one request to answer with null.
  explicit AllocationWatch(int refused = -1);
  ~AllocationWatch();

  int requests() const { return requests_; }
  // The bytes of each request, in the order they came.
  const std::vector<size_t>& requested_bytes() const { return requested_bytes_; }
  // The number, from 0, of the request that obtained each block freed, in the order they were
  // freed.
  const std::vector<int>& freed_requests() const { return freed_requests_; }
  size_t live_blocks() const { return live_.size(); }
  size_t peak_bytes() const { return peak_bytes_; }

  void* Allocate(size_t bytes);
  void Free(void* block);

 private:
  const int refused_;
  std::mutex mutex_;
  int requests_ = 0;
  std::vector<size_t> requested_bytes_;
  std::vector<int> freed_requests_;
  std::map<void*, int> request_of_;
  std::map<void*, size_t> live_;
  size_t live_bytes_ = 0;
  size_t peak_bytes_ = 0;
};

// Runs `call` once for each of its allocations with that one refused. Describes the first run that
// does not return kOutOfMemory or that leaks; empty when there is none.
std::string FirstMishandledAllocation(const std::function<int()>& call);

}  // namespace pictor::pipelines
