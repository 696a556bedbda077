// A growable array kept in blocks of a fixed size, for the per-state records of transducers that
// grow to millions of states. Growing never copies what is already there, so the array never
// needs room for twice its elements, and a large one has at most one block of spare room. A small
// one lives in its first block, which grows by doubling up to the block size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace nlp_fst {

template <class T, int kBlockBits = 12>
class BlockVector {
 public:
  static constexpr size_t kBlockSize = size_t{1} << kBlockBits;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t i) { return blocks_[i >> kBlockBits][i & (kBlockSize - 1)]; }
  const T& operator[](size_t i) const { return blocks_[i >> kBlockBits][i & (kBlockSize - 1)]; }

  T& back() { return (*this)[size_ - 1]; }

  template <class... Arguments>
  T& emplace_back(Arguments&&... arguments) {
    std::vector<T>& block = BlockWithRoom();
    ++size_;
    return block.emplace_back(std::forward<Arguments>(arguments)...);
  }

  void push_back(T value) { emplace_back(std::move(value)); }

  // Makes room for `n` elements in all without growing the first block past a block.
  void reserve(size_t n) {
    blocks_.reserve((n + kBlockSize - 1) >> kBlockBits);
    if (n <= kBlockSize) {
      if (blocks_.empty()) blocks_.emplace_back();
      blocks_.front().reserve(n);
    }
  }

  // Keeps the first `n` elements, or adds default ones up to `n`.
  void resize(size_t n) {
    while (size_ < n) emplace_back();
    if (n == size_) return;
    const size_t num_blocks = (n + kBlockSize - 1) >> kBlockBits;
    blocks_.resize(num_blocks);
    if (num_blocks > 0) blocks_.back().resize(n - ((num_blocks - 1) << kBlockBits));
    size_ = n;
  }

  // Frees every block.
  void clear() {
    blocks_.clear();
    size_ = 0;
  }

 private:
  std::vector<T>& BlockWithRoom() {
    if (blocks_.empty() || blocks_.back().size() == kBlockSize) {
      blocks_.emplace_back().reserve(blocks_.size() == 1 ? 1 : kBlockSize);
    }
    std::vector<T>& block = blocks_.back();
    // The first block doubles, and stops at the block size.
    if (block.size() == block.capacity()) {
      block.reserve(std::clamp<size_t>(2 * block.size(), 1, kBlockSize));
    }
    return block;
  }

  std::vector<std::vector<T>> blocks_;
  size_t size_ = 0;
};

}  // namespace nlp_fst
