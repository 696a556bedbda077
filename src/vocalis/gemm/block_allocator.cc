#include "vocalis/gemm/block_allocator.h"

#include <cstdio>

namespace vennick {

void BlockAllocator::Commit() {
  if (reserved_bytes_ <= storage_size_) return;
  storage_.reset();
  storage_size_ = kAlignment;
  while (storage_size_ != 0 && storage_size_ < reserved_bytes_) storage_size_ *= 2;
  if (storage_size_ != 0) {
    storage_.reset(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, storage_size_)));
  }
  // A request beyond the largest power of two wraps the size to 0; that fails as an allocation
  // does, rather than leaving a committed allocator without storage.
  if (storage_ == nullptr) {
    std::fprintf(stderr, "vennick error: %s\n", "allocation failure");
    std::abort();
  }
}

}  // namespace vennick
