#include "pictor/lp/data/sparse_vector.h"

#include <algorithm>

namespace optimization::trelp {

void SparseVector::CopyFrom(const SparseVector& other) {
  Reserve(other.capacity());
  *this = other;
}

void SparseVector::CleanUp() {
  needs_clean_up_ = false;
  if (IsClean()) return;
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const SparseEntry& a, const SparseEntry& b) { return a.index < b.index; });
  int kept = 0;
  for (int i = 0; i < size(); ++i) {
    const bool overwritten = i + 1 < size() && entries_[i + 1].index == entries_[i].index;
    if (!overwritten && entries_[i].coefficient != 0.0) entries_[kept++] = entries_[i];
  }
  entries_.resize(kept);
}

bool SparseVector::IsClean() const {
  int previous = kNone;
  for (const auto [index, coefficient] : entries_) {
    if (index <= previous || coefficient == 0.0) return false;
    previous = index;
  }
  needs_clean_up_ = false;
  return true;
}

void SparseVector::SetCoefficientInOrder(int index, double coefficient) {
  const auto place =
      std::lower_bound(entries_.begin(), entries_.end(), index,
                       [](const SparseEntry& entry, int wanted) { return entry.index < wanted; });
  const bool present = place != entries_.end() && place->index == index;
  if (coefficient == 0.0) {
    if (present) entries_.erase(place);
  } else if (present) {
    place->coefficient = coefficient;
  } else {
    entries_.insert(place, {index, coefficient});
  }
}

double SparseVector::CoefficientAt(int index) const {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (entry->index == index) return entry->coefficient;
  }
  return 0.0;
}

void SparseVector::MoveAssignedEntriesTo(const Permutation& permutation,
                                         SparseVector& destination) {
  int kept = 0;
  for (const SparseEntry entry : entries_) {
    if (permutation[entry.index] >= 0) {
      destination.SetCoefficient(entry.index, entry.coefficient);
    } else {
      entries_[kept++] = entry;
    }
  }
  entries_.resize(kept);
}

}  // namespace optimization::trelp
