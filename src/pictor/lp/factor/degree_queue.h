// Columns in order of their degree, with constant-time changes.
#pragma once

#include <algorithm>
#include <vector>

#include "pictor/lp/data/lp_types.h"

namespace optimization::trelp {

class DegreeQueue {
 public:
  void Reset(int num_rows, int num_cols) {
    degrees_.assign(num_cols, 0);
    positions_.assign(num_cols, kNone);
    buckets_.resize(num_rows + 1);
    for (IndexList& bucket : buckets_) bucket.clear();
    // Past every bucket, so that an empty queue pops nothing; Place lowers it to the smallest
    // degree entered, so any start at or above that pops the same columns.
    lowest_degree_ = Size(buckets_);
  }

  // Enters the column or changes its degree. A degree of 0 takes it out.
  void Place(int col, int degree) {
    if (degree == degrees_[col]) return;
    if (positions_[col] != kNone) Remove(col);
    if (degree <= 0) return;
    degrees_[col] = degree;
    positions_[col] = Size(buckets_[degree]);
    buckets_[degree].push_back(col);
    lowest_degree_ = std::min(lowest_degree_, degree);
  }

  // Takes out a column of the lowest degree; kNone when there is none.
  int Pop() {
    while (lowest_degree_ < Size(buckets_) && buckets_[lowest_degree_].empty()) ++lowest_degree_;
    if (lowest_degree_ == Size(buckets_)) return kNone;
    const int col = buckets_[lowest_degree_].back();
    Remove(col);
    return col;
  }

 private:
  void Remove(int col) {
    IndexList& bucket = buckets_[degrees_[col]];
    bucket[positions_[col]] = bucket.back();
    positions_[bucket.back()] = positions_[col];
    bucket.pop_back();
    degrees_[col] = 0;
    positions_[col] = kNone;
  }

  std::vector<IndexList> buckets_;  // By degree.
  IndexList degrees_;
  IndexList positions_;  // Within the bucket.
  int lowest_degree_ = 0;
};

}  // namespace optimization::trelp
