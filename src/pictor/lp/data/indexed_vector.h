// A dense vector that knows where its non-zeros are, so that work on it can stay sparse.
#pragma once

#include "pictor/lp/data/lp_types.h"

namespace optimization::trelp {

struct IndexedVector {
  // Below this share of non-zeros, walking the list beats walking the values.
  static constexpr double kSparseRatio = 0.05;

  DenseVector values;
  // Every position that may be non-zero. Empty when they are not known: the vector counts as dense.
  IndexList non_zeros;

  int size() const { return Size(values); }
  double operator[](int i) const { return values[i]; }
  double& operator[](int i) { return values[i]; }

  // Makes this `new_size` zeros with an empty list. Only a short list is walked; an empty one says
  // nothing of where the non-zeros are, so clearing only its positions would keep stale values.
  void Reset(int new_size) {
    if (new_size == size() && !non_zeros.empty() && non_zeros.size() < kSparseRatio * new_size) {
      for (const int i : non_zeros) values[i] = 0.0;
    } else {
      values.assign(new_size, 0.0);
    }
    non_zeros.clear();
  }

  // Rebuilds the list from the values, in increasing order.
  void ListNonZeros() {
    non_zeros.clear();
    for (int i = 0; i < size(); ++i) {
      if (values[i] != 0.0) non_zeros.push_back(i);
    }
  }
};

}  // namespace optimization::trelp
