#include "pictor/lp/factor/triangular_factor.h"

#include <algorithm>
#include <utility>

namespace optimization::trelp {
namespace {

// A solve stays sparse while its right-hand side, and the entries that it reads, stay within these
// shares of the number of rows.
constexpr double kMaxListedRatio = 0.025;
constexpr double kMaxExploredRatio = 0.05;

// On the search's stack, lies above a row whose children are being explored.
constexpr int kEndOfChildren = -1;

// Each runs `step` on the listed positions and keeps, in order, those for which it returns true.
template <typename Step>
void FilterForward(IndexList& list, Step step) {
  int kept = 0;
  for (const int position : list) {
    if (step(position)) list[kept++] = position;
  }
  list.resize(kept);
}

template <typename Step>
void FilterBackward(IndexList& list, Step step) {
  int first_kept = Size(list);
  for (int i = Size(list) - 1; i >= 0; --i) {
    if (step(list[i])) list[--first_kept] = list[i];
  }
  list.erase(list.begin(), list.begin() + first_kept);
}

}  // namespace

void TriangularFactor::CopyColumnTo(int col, SparseVector& out) const {
  out.Clear();
  for (const auto [row, a] : ColumnRange(col)) out.SetCoefficient(row, a);
  out.SetCoefficient(col, diagonal_[col]);
  out.CleanUp();
}

void TriangularFactor::Reset(int num_rows) {
  PackedColumnMatrix::Reset(num_rows);
  diagonal_.clear();
  reach_ends_.clear();
  identity_prefix_ = 0;
  unit_diagonal_ = true;
  stored_.Reset(num_rows);
  marked_.Reset(num_rows);
}

void TriangularFactor::CloseColumnWithDiagonal(double diagonal) {
  const int col = CloseColumn();
  diagonal_.push_back(diagonal);
  reach_ends_.push_back(num_entries());
  if (col == identity_prefix_ && IsIdentityColumn(col)) ++identity_prefix_;
  if (diagonal != 1.0) unit_diagonal_ = false;
}

void TriangularFactor::AppendDiagonalColumn(double diagonal) { CloseColumnWithDiagonal(diagonal); }

void TriangularFactor::AppendColumnWithDiagonal(const SparseVector& off_diagonal, double diagonal) {
  for (const auto [row, a] : off_diagonal) AddEntry(row, a);
  CloseColumnWithDiagonal(diagonal);
}

void TriangularFactor::AppendColumnWithDiagonalRow(const SparseVector& column, int diagonal_row) {
  for (const auto [row, a] : column) {
    if (row != diagonal_row) AddEntry(row, a);
  }
  CloseColumnWithDiagonal(column.CoefficientAt(diagonal_row));
}

void TriangularFactor::AppendScaledColumn(const SparseVector& column, int diagonal_row,
                                          double pivot) {
  for (const auto [row, a] : column) {
    if (row != diagonal_row && a != 0.0) AddEntry(row, a / pivot);
  }
  CloseColumnWithDiagonal(1.0);
}

void TriangularFactor::RenameOffDiagonalRows(const Permutation& permutation) {
  for (int& row : rows_) row = permutation[row];
}

void TriangularFactor::TransposeFrom(const TriangularFactor& other) {
  Reset(other.num_cols());
  PackedColumnMatrix::TransposeFrom(other);
  diagonal_ = other.diagonal_;
  unit_diagonal_ = other.unit_diagonal_;
  reach_ends_.assign(starts_.begin() + 1, starts_.end());
  while (identity_prefix_ < num_cols() && IsIdentityColumn(identity_prefix_)) ++identity_prefix_;
}

inline bool TriangularFactor::EliminateColumn(int col, DenseVector& x) const {
  if (x[col] == 0.0) return false;
  const double value = x[col] = DivideByDiagonal(col, x[col]);
  for (const auto [row, a] : ColumnRange(col)) x[row] -= value * a;
  return true;
}

inline bool TriangularFactor::SubstituteRowForward(int col, DenseVector& x) const {
  double rest = x[col];
  for (const auto [row, a] : ColumnRange(col)) rest -= a * x[row];
  x[col] = DivideByDiagonal(col, rest);
  return rest != 0.0;
}

inline bool TriangularFactor::SubstituteRowBackward(int col, DenseVector& x) const {
  double rest = x[col];
  for (int k = starts_[col + 1] - 1; k >= starts_[col]; --k) rest -= values_[k] * x[rows_[k]];
  x[col] = DivideByDiagonal(col, rest);
  return rest != 0.0;
}

void TriangularFactor::SolveForwardByColumns(DenseVector& x, int start) const {
  const int end = num_cols();
  for (int col = std::max(start, identity_prefix_); col < end; ++col) EliminateColumn(col, x);
}

void TriangularFactor::SolveBackwardByColumns(DenseVector& x) const {
  for (int col = num_cols() - 1; col >= identity_prefix_; --col) EliminateColumn(col, x);
}

void TriangularFactor::SolveForwardByRows(DenseVector& x) const {
  const int end = num_cols();
  for (int col = identity_prefix_; col < end; ++col) SubstituteRowForward(col, x);
}

int TriangularFactor::SolveBackwardByRows(DenseVector& x) const {
  int last = num_cols() - 1;
  while (last >= identity_prefix_ && x[last] == 0.0) --last;
  for (int col = last; col >= identity_prefix_; --col) SubstituteRowBackward(col, x);
  return last;
}

void TriangularFactor::SolveBackwardByColumnsCollecting(IndexedVector& x) const {
  x.non_zeros.clear();
  for (int col = num_cols() - 1; col >= identity_prefix_; --col) {
    if (EliminateColumn(col, x.values)) x.non_zeros.push_back(col);
  }
  // The identity block changes nothing, but its non-zeros belong in the list.
  for (int col = identity_prefix_ - 1; col >= 0; --col) {
    if (x[col] != 0.0) x.non_zeros.push_back(col);
  }
  std::reverse(x.non_zeros.begin(), x.non_zeros.end());
}

void TriangularFactor::ReachableRows(IndexList& non_zeros) const {
  if (Size(non_zeros) > static_cast<int>(kMaxListedRatio * num_rows())) non_zeros.clear();
  const int max_explored = static_cast<int>(kMaxExploredRatio * num_rows());

  for (const int row : non_zeros) stored_.Set(row);
  int explored = Size(non_zeros);
  for (int i = 0; i < Size(non_zeros) && explored <= max_explored; ++i) {
    explored += EntryCount(non_zeros[i]);
    for (const SparseEntry entry : ColumnRange(non_zeros[i])) {
      if (stored_.Insert(entry.index)) non_zeros.push_back(entry.index);
    }
  }
  for (const int row : non_zeros) stored_.Clear(row);

  if (explored > max_explored) non_zeros.clear();
  std::sort(non_zeros.begin(), non_zeros.end());
}

void TriangularFactor::SolveForwardByColumnsListed(IndexedVector& x) const {
  FilterForward(x.non_zeros, [&](int col) { return EliminateColumn(col, x.values); });
}

void TriangularFactor::SolveBackwardByColumnsListed(IndexedVector& x) const {
  FilterBackward(x.non_zeros, [&](int col) { return EliminateColumn(col, x.values); });
}

void TriangularFactor::SolveForwardByRowsListed(IndexedVector& x) const {
  FilterForward(x.non_zeros, [&](int col) { return SubstituteRowForward(col, x.values); });
}

void TriangularFactor::SolveBackwardByRowsListed(IndexedVector& x) const {
  FilterBackward(x.non_zeros, [&](int col) { return SubstituteRowBackward(col, x.values); });
}

void TriangularFactor::SplitSolvePermuted(const SparseVector& rhs, const Permutation& row_steps,
                                          SparseVector& lower_column, SparseVector& upper_column) {
  PermutedReach(rhs, row_steps);
  zeros_.resize(num_rows());
  DenseVector& x = zeros_;
  for (const auto [row, a] : rhs) x[row] = a;

  // The reverse of a post-order is a topological order.
  upper_column.Reserve(upper_column.size() + Size(upper_rows_));
  for (auto row = upper_rows_.rbegin(); row != upper_rows_.rend(); ++row) {
    const double value = std::exchange(x[*row], 0.0);
    if (value == 0.0) continue;
    upper_column.SetCoefficient(*row, value);
    AddScaledColumn(row_steps[*row], -value, x);
  }

  lower_column.Clear();
  lower_column.Reserve(Size(lower_rows_));
  for (const int row : lower_rows_) lower_column.SetCoefficient(row, std::exchange(x[row], 0.0));
}

// Finds the rows that the solve reaches: the eliminated ones in post-order, and the others.
void TriangularFactor::PermutedReach(const SparseVector& rhs, const Permutation& row_steps) {
  lower_rows_.clear();
  upper_rows_.clear();
  for (const SparseEntry& entry : rhs) {
    if (row_steps[entry.index] == kNone) {
      stored_.Set(entry.index);
      lower_rows_.push_back(entry.index);
    } else {
      to_explore_.push_back(entry.index);
    }
  }

  while (!to_explore_.empty()) {
    const int top = to_explore_.back();
    if (top == kEndOfChildren) {
      to_explore_.pop_back();
      const int row = to_explore_.back();
      to_explore_.pop_back();
      stored_.Set(row);
      upper_rows_.push_back(row);
      PruneColumn(row_steps[row]);
    } else if (stored_[top]) {
      to_explore_.pop_back();
    } else if (row_steps[top] == kNone) {
      to_explore_.pop_back();
      stored_.Set(top);
      lower_rows_.push_back(top);
    } else {
      to_explore_.push_back(kEndOfChildren);
      PushChildren(row_steps[top]);
    }
  }

  for (const int row : lower_rows_) stored_.Clear(row);
  for (const int row : upper_rows_) stored_.Clear(row);
}

void TriangularFactor::PushChildren(int col) {
  for (int k = starts_[col]; k < reach_ends_[col]; ++k) {
    if (!stored_[rows_[k]]) to_explore_.push_back(rows_[k]);
    marked_.Set(rows_[k]);
  }
}

// A child that lost its mark is also the child of a descendant, so this column need not lead to it.
void TriangularFactor::PruneColumn(int col) {
  int& end = reach_ends_[col];
  for (int k = starts_[col]; k < end;) {
    if (marked_[rows_[k]]) {
      marked_.Clear(rows_[k++]);
    } else {
      --end;
      std::swap(rows_[k], rows_[end]);
      std::swap(values_[k], values_[end]);
    }
  }
}

}  // namespace optimization::trelp
