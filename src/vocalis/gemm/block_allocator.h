// Scratch memory that outlives a product, so that a series of products stops allocating.
// A product reserves all its blocks, commits, resolves them, and decommits when it is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vennick {

template <typename T>
struct BlockHandle {
  size_t offset;
};

class BlockAllocator {
 public:
  static constexpr size_t kAlignment = 64;

  template <typename T>
  BlockHandle<T> Reserve(size_t count) {
    const BlockHandle<T> handle = {reserved_bytes_};
    reserved_bytes_ += (count * sizeof(T) + kAlignment - 1) / kAlignment * kAlignment;
    return handle;
  }

  // Grows the storage to a power of two if need be. Running out of memory ends the process.
  void Commit();
  void Decommit() { reserved_bytes_ = 0; }

  template <typename T>
  T* Resolve(BlockHandle<T> handle) const {
    return reinterpret_cast<T*>(storage_.get() + handle.offset);
  }

 private:
  struct Free {
    void operator()(void* storage) const { std::free(storage); }
  };

  std::unique_ptr<uint8_t, Free> storage_;
  size_t storage_size_ = 0;
  size_t reserved_bytes_ = 0;
};

}  // namespace vennick
