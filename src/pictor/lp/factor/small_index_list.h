// A list of indices that needs no allocation while it is short, as most rows of a basis are.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

namespace optimization::trelp {

class SmallIndexList {
 public:
  int size() const { return size_; }
  int* begin() { return heap_.empty() ? inline_.data() : heap_.data(); }
  int* end() { return begin() + size_; }
  const int* begin() const { return heap_.empty() ? inline_.data() : heap_.data(); }
  const int* end() const { return begin() + size_; }

  void Append(int index) {
    Reserve(size_ + 1);
    begin()[size_++] = index;
  }

  // Keeps the memory.
  void Truncate(int size) { size_ = size; }

  // Doubles the capacity until it is enough.
  void Reserve(int count) {
    int capacity = heap_.empty() ? inline_.size() : heap_.size();
    if (count <= capacity) return;
    while (capacity < count) capacity *= 2;
    std::vector<int> larger(capacity);
    std::copy(begin(), end(), larger.begin());
    heap_.swap(larger);
  }

 private:
  int size_ = 0;
  std::array<int, 6> inline_{};
  std::vector<int> heap_;
};

}  // namespace optimization::trelp
