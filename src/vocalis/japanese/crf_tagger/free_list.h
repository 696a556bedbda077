// A store that hands out runs of elements from large blocks and takes them all back at once, so
// that a tagger reuses the same memory sentence after sentence.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace speech::crf_tagger {

template <typename T>
class FreeList {
 public:
  explicit FreeList(size_t block_size) : block_size_(block_size) {}

  // The next `count` elements, each cleared to T{}. They stay valid until free().
  T* alloc(size_t count = 1) {
    if (block_ < blocks_.size() && position_ + count >= blocks_[block_].size) {
      ++block_;
      position_ = 0;
    }
    // A request larger than a block gets a block of its own size.
    while (block_ < blocks_.size() && count > blocks_[block_].size) ++block_;
    if (block_ == blocks_.size()) {
      const size_t size = std::max(block_size_, count + 1);
      blocks_.push_back({std::make_unique<T[]>(size), size});
    }
    T* run = blocks_[block_].elements.get() + position_;
    std::fill(run, run + count, T{});
    position_ += count;
    return run;
  }

  // Takes every element back, keeping the blocks.
  void free() {
    block_ = 0;
    position_ = 0;
  }

 private:
  struct Block {
    std::unique_ptr<T[]> elements;
    size_t size;
  };

  size_t block_size_;
  std::vector<Block> blocks_;
  size_t block_ = 0;
  size_t position_ = 0;
};

}  // namespace speech::crf_tagger
