// One column of a sparse matrix (or one row, in a transposed matrix).
#pragma once

#include <algorithm>
#include <vector>

#include "pictor/lp/data/lp_types.h"
#include "pictor/lp/data/permutation.h"

namespace optimization::trelp {

struct SparseEntry {
  int index;
  double coefficient;
};

// A list of entries in one block of memory. It is clean when its indices strictly increase and no
// coefficient is 0.0. Each index sits beside its coefficient, where the block could hold all the
// indices and then all the coefficients: nothing outside sees the difference, since the entries are
// read only through this class, with the same capacities and growth.
class SparseVector {
 public:
  int size() const { return Size(entries_); }
  bool empty() const { return entries_.empty(); }
  int capacity() const { return static_cast<int>(entries_.capacity()); }

  // Whether entries may be out of order or repeat an index.
  bool needs_clean_up() const { return needs_clean_up_; }

  const SparseEntry& operator[](int position) const { return entries_[position]; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }

  // Keeps the memory.
  void Clear() {
    entries_.clear();
    needs_clean_up_ = false;
  }

  // Makes room for at least `count` entries, in multiples of 4.
  void Reserve(int count) { entries_.reserve((count + 3) / 4 * 4); }

  // For callers that keep the indices in order.
  void AppendEntry(int index, double coefficient) {
    if (size() == capacity()) Reserve(empty() ? 1 : 2 * size());
    entries_.push_back({index, coefficient});
  }

  // Appends in any order; CleanUp() lets the last value of an index win.
  void SetCoefficient(int index, double coefficient) {
    AppendEntry(index, coefficient);
    needs_clean_up_ = true;
  }

  // Keeps a clean vector clean: overwrites the entry of `index`, inserts it in order, or, for 0.0,
  // removes it.
  void SetCoefficientInOrder(int index, double coefficient);

  void CopyFrom(const SparseVector& other);

  // Sorts by index, keeps the last entry of each index, and drops it if it is 0.0.
  void CleanUp();
  // Whether the entries are clean. The flag only says that they may not be, so a vector found clean
  // no longer needs a clean-up.
  bool IsClean() const;

  // The coefficient of the last entry with this index, or 0.0.
  double CoefficientAt(int index) const;

  double Dot(const DenseVector& dense) const {
    double sum = 0.0;
    for (const auto [index, coefficient] : entries_) sum += coefficient * dense[index];
    return sum;
  }

  // Moves the entries whose index the partial permutation has placed to the end of `destination`.
  void MoveAssignedEntriesTo(const Permutation& permutation, SparseVector& destination);

  // Replaces each index by its image, and drops the entries whose image is negative. Inline: a
  // matrix remaps each of its lines, which are often of two or three entries.
  void RemapIndices(const IndexList& index_map) {
    // Without a branch per entry: each is written at the next kept place, which is its own or one
    // before it, and a dropped one is written over by the next.
    SparseEntry* const entries = entries_.data();
    const int* const map = index_map.data();
    const int count = size();
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      const int index = map[entries[i].index];
      entries[kept].coefficient = entries[i].coefficient;
      entries[kept].index = index;
      kept += index >= 0 ? 1 : 0;
    }
    entries_.resize(kept);
  }
  // The same for the map that deleting one index makes: those past it move down by one. No table
  // of the whole map is read, and the entries move only where one is dropped.
  void DropIndex(int gone) {
    bool dropped = false;
    for (SparseEntry& entry : entries_) {
      if (entry.index > gone) {
        --entry.index;
      } else if (entry.index == gone) {
        entry.index = kNone;
        dropped = true;
      }
    }
    if (!dropped) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const SparseEntry& entry) { return entry.index == kNone; }),
                   entries_.end());
  }

 private:
  std::vector<SparseEntry> entries_;
  mutable bool needs_clean_up_ = false;
};

}  // namespace optimization::trelp
