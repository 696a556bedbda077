#include "vocalis/fst/cache/memory_pool.h"

#include <algorithm>
#include <utility>

namespace nlp_fst {
namespace {

constexpr size_t kObjectsPerBlock = 64;

size_t RoundUp(size_t size, size_t multiple) { return (size + multiple - 1) / multiple * multiple; }

}  // namespace

void* MemoryArena::Allocate(size_t size) {
  if (size > block_size_ / 4) return NewBlock(size);
  if (size > left_) {
    next_ = NewBlock(block_size_);
    left_ = block_size_;
  }
  left_ -= size;
  return std::exchange(next_, next_ + size);
}

std::byte* MemoryArena::NewBlock(size_t size) {
  std::unique_ptr<std::byte[]> block(new std::byte[size]);
  return blocks_.emplace_back(std::move(block)).get();
}

// The size of an object is a multiple of its alignment, so objects laid end to end stay aligned.
MemoryPool::MemoryPool(size_t object_size, size_t objects_per_block)
    : link_size_(RoundUp(std::max(object_size, sizeof(Link)), alignof(Link))),
      arena_(link_size_ * objects_per_block) {}

MemoryPool& MemoryPoolTable::AddPool(size_t object_size) {
  pools_.push_back({object_size, std::make_unique<MemoryPool>(object_size, kObjectsPerBlock)});
  return *pools_.back().pool;
}

}  // namespace nlp_fst
