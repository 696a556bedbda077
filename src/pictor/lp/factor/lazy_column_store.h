// Sparse columns that take memory only while they are in use.
#pragma once

#include <numeric>
#include <vector>

#include "pictor/lp/data/sparse_vector.h"

namespace optimization::trelp {

class LazyColumnStore {
 public:
  // Makes all columns empty. The pool keeps its vectors, cleared, as free slots: the factorisation
  // that reuses the store then takes the memory that the one before it grew, in place of asking
  // for it again. Which slot a column gets is never seen: a column reads the same from any.
  void Reset(int num_cols) {
    slots_.assign(num_cols, kNone);
    for (SparseVector& vector : pool_) vector.Clear();
    free_slots_.resize(pool_.size());
    std::iota(free_slots_.begin(), free_slots_.end(), 0);
  }

  const SparseVector& column(int col) const {
    return slots_[col] == kNone ? empty_ : pool_[slots_[col]];
  }

  // May move the other columns.
  SparseVector& writable_column(int col) {
    if (slots_[col] == kNone) {
      if (free_slots_.empty()) {
        free_slots_.push_back(Size(pool_));
        pool_.emplace_back();
      }
      slots_[col] = free_slots_.back();
      free_slots_.pop_back();
    }
    return pool_[slots_[col]];
  }

  // Empties the column, and lets another one use its memory.
  void ReleaseColumn(int col) {
    if (slots_[col] == kNone) return;
    pool_[slots_[col]].Clear();
    free_slots_.push_back(slots_[col]);
    slots_[col] = kNone;
  }

 private:
  std::vector<SparseVector> pool_;
  IndexList slots_;  // Of each column, or kNone.
  IndexList free_slots_;
  SparseVector empty_;
};

}  // namespace optimization::trelp
