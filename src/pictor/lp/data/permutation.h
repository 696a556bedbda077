// Permutations of rows and columns.
#pragma once

#include <vector>

#include "pictor/lp/data/lp_types.h"

namespace optimization::trelp {

// The new position of each index. An empty permutation is the identity; one under construction
// holds kNone for the indices that it has not placed yet.
class Permutation {
 public:
  int size() const { return Size(positions_); }
  bool empty() const { return positions_.empty(); }

  int operator[](int index) const { return positions_[index]; }
  int& operator[](int index) { return positions_[index]; }

  // Like [], but also good for the empty identity.
  int Apply(int index) const { return empty() ? index : positions_[index]; }

  void Clear() { positions_.clear(); }
  void ResetUnplaced(int size) { positions_.assign(size, kNone); }

  void InvertFrom(const Permutation& other) {
    positions_.resize(other.size());
    for (int i = 0; i < other.size(); ++i) positions_[other[i]] = i;
  }

 private:
  IndexList positions_;
};

// result[permutation[i]] = input[i]. An empty permutation leaves `result` as it was. `result` is a
// reference, so no caller can hand in none, and no null result is logged.
template <typename T>
void ScatterByPermutation(const Permutation& permutation, const std::vector<T>& input,
                          std::vector<T>& result) {
  if (permutation.empty()) return;
  result.resize(input.size());
  for (int i = 0; i < permutation.size(); ++i) result[permutation[i]] = input[i];
}

// result[i] = input[permutation[i]]. An empty permutation leaves `result` as it was.
template <typename T>
void GatherByPermutation(const Permutation& permutation, const std::vector<T>& input,
                         std::vector<T>& result) {
  if (permutation.empty()) return;
  result.resize(input.size());
  for (int i = 0; i < permutation.size(); ++i) result[i] = input[permutation[i]];
}

// Moves each value to its new position.
template <typename T>
void PermuteInPlace(const Permutation& permutation, std::vector<T>& values) {
  ScatterByPermutation(permutation, std::vector<T>(values), values);
}

}  // namespace optimization::trelp
