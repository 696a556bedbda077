// Sets of small positive integers kept as sorted lists of half-open intervals. Reachability gives
// every state one, over indices chosen so that the lists stay short.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace nlp_fst {

struct IndexInterval {
  // Longer intervals first among those that begin together.
  bool operator<(const IndexInterval& other) const {
    return begin < other.begin || (begin == other.begin && end > other.end);
  }
  bool operator==(const IndexInterval& other) const {
    return begin == other.begin && end == other.end;
  }

  int32_t begin = -1;
  int32_t end = -1;  // One past the last index.
};

class IndexIntervalSet {
 public:
  std::vector<IndexInterval>& Intervals() { return intervals_; }
  const std::vector<IndexInterval>& Intervals() const { return intervals_; }
  int32_t Size() const { return static_cast<int32_t>(intervals_.size()); }
  // The number of indices covered: valid after Canonicalize, -1 before.
  int32_t Count() const { return count_; }
  void SetCount(int32_t count) { count_ = count; }

  // Appends the intervals of `other`; the set is then canonical no longer.
  void AddAll(const IndexIntervalSet& other) {
    intervals_.insert(intervals_.end(), other.intervals_.begin(), other.intervals_.end());
  }

  // Sorts the intervals, drops the empty ones and merges those that overlap or touch.
  void Canonicalize() {
    std::sort(intervals_.begin(), intervals_.end());
    size_t kept = 0;
    int32_t count = 0;
    for (size_t i = 0; i < intervals_.size(); ++i) {
      IndexInterval merged = intervals_[i];
      if (merged.begin == merged.end) continue;
      while (i + 1 < intervals_.size() && intervals_[i + 1].begin <= merged.end) {
        merged.end = std::max(merged.end, intervals_[++i].end);
      }
      count += merged.end - merged.begin;
      intervals_[kept++] = merged;
    }
    intervals_.resize(kept);
    count_ = count;
  }

  // For a canonical set.
  bool Contains(int32_t value) const {
    // An interval that begins at `value` and is not empty sorts before [value, value).
    const auto after =
        std::lower_bound(intervals_.begin(), intervals_.end(), IndexInterval{value, value});
    return after != intervals_.begin() && std::prev(after)->end > value;
  }

  bool operator==(const IndexIntervalSet& other) const {
    return intervals_ == other.intervals_ && count_ == other.count_;
  }

 private:
  std::vector<IndexInterval> intervals_;
  int32_t count_ = -1;
};

}  // namespace nlp_fst
