// A growable array kept in blocks of a fixed size, for the per-state records of transducers that
// grow to millions of states. Growing never copies what is already there, so the array never
// needs room for twice its elements, a large one has at most one block of spare room, and an
// element stays where it is until it is removed or the array is copied.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace nlp_fst {

template <class T, int kBlockBits>
class BlockVector {
 public:
  static constexpr size_t kBlockSize = size_t{1} << kBlockBits;

  BlockVector() = default;
  BlockVector(const BlockVector& other) { CopyFrom(other); }
  // A moved-from array is left empty.
  BlockVector(BlockVector&& other) noexcept
      : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)) {
    other.blocks_.clear();
  }
  BlockVector& operator=(const BlockVector& other) {
    if (this != &other) {
      clear();
      CopyFrom(other);
    }
    return *this;
  }
  BlockVector& operator=(BlockVector&& other) noexcept {
    if (this != &other) {
      blocks_ = std::move(other.blocks_);
      other.blocks_.clear();
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t i) { return blocks_[i >> kBlockBits][i & (kBlockSize - 1)]; }
  const T& operator[](size_t i) const { return blocks_[i >> kBlockBits][i & (kBlockSize - 1)]; }

  T& back() { return (*this)[size_ - 1]; }

  template <class... Arguments>
  T& emplace_back(Arguments&&... arguments) {
    if (size_ == blocks_.size() * kBlockSize) blocks_.emplace_back().reserve(kBlockSize);
    ++size_;
    return blocks_.back().emplace_back(std::forward<Arguments>(arguments)...);
  }

  void push_back(T value) { emplace_back(std::move(value)); }

  // Makes room in the table of blocks; the blocks themselves come as they fill.
  void reserve(size_t n) { blocks_.reserve((n + kBlockSize - 1) >> kBlockBits); }

  // Keeps the first `n` elements, or adds default ones up to `n`. The blocks that it empties are
  // freed.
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
  // Each block gets its full room at once, so that adding to it never moves what it holds.
  void CopyFrom(const BlockVector& other) {
    blocks_.reserve(other.blocks_.size());
    for (const std::vector<T>& block : other.blocks_) {
      std::vector<T>& copy = blocks_.emplace_back();
      copy.reserve(kBlockSize);
      copy.insert(copy.end(), block.begin(), block.end());
    }
    size_ = other.size_;
  }

  std::vector<std::vector<T>> blocks_;
  size_t size_ = 0;
};

}  // namespace nlp_fst
