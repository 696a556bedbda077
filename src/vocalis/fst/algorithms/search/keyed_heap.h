// A min-heap of states whose entries can be found again, to be moved when their rank changes.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "vocalis/fst/arc.h"

namespace nlp_fst {

// `Less` orders two states.
template <class Less>
class KeyedHeap {
 public:
  explicit KeyedHeap(Less less) : less_(std::move(less)) {}

  bool Empty() const { return size_ == 0; }
  StateId Top() const { return entries_[0].value; }
  void Clear() { size_ = 0; }

  // Returns the entry's key. The keys of popped entries are used again.
  int Insert(StateId value) {
    if (size_ == entries_.size()) {
      entries_.push_back({value, static_cast<int>(size_)});
      positions_.push_back(size_);
    }
    entries_[size_].value = value;
    const int key = entries_[size_].key;
    SiftUp(size_++);
    return key;
  }

  StateId Pop() {
    const StateId top = Top();
    Swap(0, --size_);
    SiftDown(0);
    return top;
  }

  // Stores `value` under `key` and restores the order.
  void Update(int key, StateId value) {
    const size_t i = positions_[key];
    entries_[i].value = value;
    if (i > 0 && Before(i, Parent(i))) {
      SiftUp(i);
    } else {
      SiftDown(i);
    }
  }

 private:
  struct Entry {
    StateId value;
    int key;
  };

  static size_t Parent(size_t i) { return (i - 1) / 2; }
  bool Before(size_t i, size_t j) const { return less_(entries_[i].value, entries_[j].value); }

  void Swap(size_t i, size_t j) {
    std::swap(entries_[i], entries_[j]);
    positions_[entries_[i].key] = i;
    positions_[entries_[j].key] = j;
  }

  // An entry passes those of equal rank, so ties go to the newest.
  void SiftUp(size_t i) {
    for (; i > 0 && !Before(Parent(i), i); i = Parent(i)) Swap(i, Parent(i));
  }

  void SiftDown(size_t i) {
    while (true) {
      size_t least = i;
      for (const size_t child : {2 * i + 1, 2 * i + 2}) {
        if (child < size_ && Before(child, least)) least = child;
      }
      if (least == i) return;
      Swap(i, least);
      i = least;
    }
  }

  Less less_;
  std::vector<Entry> entries_;     // Those from size_ on only hold keys that are free.
  std::vector<size_t> positions_;  // By key.
  size_t size_ = 0;
};

}  // namespace nlp_fst
