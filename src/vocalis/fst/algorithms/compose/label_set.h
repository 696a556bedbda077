// A small ordered set of labels that is asked about far more often than it changes.
#pragma once

#include <algorithm>
#include <vector>

#include "vocalis/fst/arc.h"

namespace nlp_fst {

class CompactLabelSet {
 public:
  bool empty() const { return labels_.empty(); }
  size_t size() const { return labels_.size(); }
  // In increasing order.
  Label operator[](size_t i) const { return labels_[i]; }
  Label lowest() const { return empty() ? kNoLabel : labels_.front(); }
  Label highest() const { return empty() ? kNoLabel : labels_.back(); }

  bool Member(Label label) const {
    if (empty() || label < lowest() || label > highest()) return false;
    const bool has_no_gaps = int64_t{highest()} - lowest() + 1 == static_cast<int64_t>(size());
    return has_no_gaps || std::binary_search(labels_.begin(), labels_.end(), label);
  }

  void Insert(Label label) {
    if (!Member(label)) labels_.insert(Place(label), label);
  }

  void Erase(Label label) {
    if (Member(label)) labels_.erase(Place(label));
  }

  void Clear() { labels_.clear(); }

 private:
  std::vector<Label>::iterator Place(Label label) {
    return std::lower_bound(labels_.begin(), labels_.end(), label);
  }

  std::vector<Label> labels_;
};

}  // namespace nlp_fst
