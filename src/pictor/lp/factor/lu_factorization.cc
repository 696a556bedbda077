#include "pictor/lp/factor/lu_factorization.h"

#include <algorithm>
#include <utility>

#include "pictor/lp/data/norms.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/lu_factorization"

namespace optimization::trelp {

LuFactorization::LuFactorization(const LuFactorization& other)
    : is_identity_(other.is_identity_),
      lower_(other.lower_),
      upper_(other.upper_),
      lower_transposed_(other.lower_transposed_),
      upper_transposed_(other.upper_transposed_),
      row_steps_(other.row_steps_),
      row_of_step_(other.row_of_step_),
      col_steps_(other.col_steps_),
      col_of_step_(other.col_of_step_),
      scratch_(other.scratch_),
      zeros_(other.zeros_),
      norm_scratch_(other.norm_scratch_),
      u_column_(other.u_column_) {
  markowitz_.ApplyParameters(other.markowitz_.parameters());
}

void LuFactorization::CopyFactorsFrom(const LuFactorization& other) {
  is_identity_ = other.is_identity_;
  lower_ = other.lower_;
  upper_ = other.upper_;
  lower_transposed_ = other.lower_transposed_;
  upper_transposed_ = other.upper_transposed_;
  row_steps_ = other.row_steps_;
  row_of_step_ = other.row_of_step_;
  col_steps_ = other.col_steps_;
  col_of_step_ = other.col_of_step_;
  scratch_ = other.scratch_;
  zeros_ = other.zeros_;
  norm_scratch_ = other.norm_scratch_;
  u_column_ = other.u_column_;
  markowitz_.ApplyParameters(other.markowitz_.parameters());
}

namespace {

// Each solves by columns, sparsely if few positions are reached.
void SolveForward(const TriangularFactor& factor, int start, IndexedVector& x) {
  factor.ReachableRows(x.non_zeros);
  if (x.non_zeros.empty()) {
    factor.SolveForwardByColumns(x.values, start);
  } else {
    factor.SolveForwardByColumnsListed(x);
  }
}

void SolveBackward(const TriangularFactor& factor, IndexedVector& x) {
  factor.ReachableRows(x.non_zeros);
  if (x.non_zeros.empty()) {
    factor.SolveBackwardByColumnsCollecting(x);
  } else {
    factor.SolveBackwardByColumnsListed(x);
  }
}

// Solves backwards by columns and returns the sum of the squares of the result. The dense solve
// lists nothing: the whole vector is summed in increasing order, as the listed sum would be.
double SolveBackwardSquaredNorm(const TriangularFactor& factor, IndexedVector& x) {
  factor.ReachableRows(x.non_zeros);
  double sum = 0.0;
  if (x.non_zeros.empty()) {
    factor.SolveBackwardByColumns(x.values);
    for (const double value : x.values) sum += value * value;
  } else {
    factor.SolveBackwardByColumnsListed(x);
    for (const int i : x.non_zeros) sum += x[i] * x[i];
  }
  return sum;
}

}  // namespace

void LuFactorization::Reset() {
  is_identity_ = true;
  for (TriangularFactor* factor : {&lower_, &upper_, &lower_transposed_, &upper_transposed_}) {
    factor->Reset(0);
  }
  row_steps_.Clear();
  row_of_step_.Clear();
  ClearColumnPermutation();
}

Status LuFactorization::Factorize(const ColumnListView& basis) {
  Reset();
  if (basis.num_rows() != basis.num_cols()) {
    return TRELP_LOGGED_ERROR(Status::ERROR_LU, "Not a square matrix!!");
  }
  TRELP_RETURN_IF_ERROR(markowitz_.BuildFactors(basis, row_steps_, col_steps_, lower_, upper_));
  row_of_step_.InvertFrom(row_steps_);
  col_of_step_.InvertFrom(col_steps_);
  lower_transposed_.TransposeFrom(lower_);
  upper_transposed_.TransposeFrom(upper_);
  zeros_.resize(basis.num_rows());
  is_identity_ = false;
  return Status();
}

int LuFactorization::CountEntries() const {
  return lower_.num_cols() + lower_.num_entries() + upper_.num_cols() + upper_.num_entries();
}

void LuFactorization::ClearColumnPermutation() {
  col_steps_.Clear();
  col_of_step_.Clear();
}

const SparseVector& LuFactorization::UColumn(int col) {
  if (is_identity_) {
    u_column_.Clear();
    u_column_.AppendEntry(col, 1.0);
  } else {
    upper_.CopyColumnTo(col_steps_.Apply(col), u_column_);
  }
  return u_column_;
}

// The identity has empty factors and empty permutations, so the dense solves leave a vector alone.

void LuFactorization::SolveRight(DenseVector& x) {
  SolveLowerPermuting(x);
  SolveUpper(x);
}

void LuFactorization::SolveRightSparse(const SparseVector& b, int num_rows, DenseVector& x) {
  x.assign(num_rows, 0.0);
  for (const auto [row, a] : b) x[row_steps_.Apply(row)] = a;
  SolveLowerPrepermuted(x);
  SolveUpper(x);
}

void LuFactorization::SolveLeft(DenseVector& y) {
  SolveUpperTransposed(y);
  SolveLowerTransposed(y);
}

// The result is listed in the order of the elimination's steps, which is the order in which
// callers that sum over the list add its terms.
void LuFactorization::SolveLeftIndexed(IndexedVector& y) {
  if (is_identity_) return y.ListNonZeros();
  SolveUpperTransposed(y.values);
  lower_.SolveBackwardByRows(y.values);
  y.values.swap(zeros_);
  y.non_zeros.clear();
  for (int step = 0; step < Size(zeros_); ++step) {
    if (zeros_[step] == 0.0) continue;
    const int row = row_of_step_[step];
    y[row] = std::exchange(zeros_[step], 0.0);
    y.non_zeros.push_back(row);
  }
}

void LuFactorization::SolveLowerPermuting(DenseVector& x) {
  Permute(row_steps_, x);
  SolveLowerPrepermuted(x);
}

void LuFactorization::SolveLowerPrepermuted(DenseVector& x) const {
  lower_.SolveForwardByColumns(x);
}

void LuFactorization::SolveLowerFromSparse(const SparseVector& b, IndexedVector& x) const {
  for (const auto [row, a] : b) x[x.non_zeros.emplace_back(row_steps_.Apply(row))] = a;
  SolveLowerListed(x);
}

void LuFactorization::SolveLowerFromIndexed(const IndexedVector& b, IndexedVector& x) const {
  for (const int row : b.non_zeros) x[x.non_zeros.emplace_back(row_steps_.Apply(row))] = b[row];
  SolveLowerListed(x);
}

void LuFactorization::SolveLowerListed(IndexedVector& x) const {
  if (is_identity_) return;
  int first_to_eliminate = lower_.num_rows();
  for (const int step : x.non_zeros) {
    if (!lower_.IsDiagonalOnlyColumn(step)) first_to_eliminate = std::min(first_to_eliminate, step);
  }
  SolveForward(lower_, first_to_eliminate, x);
}

void LuFactorization::SolveUpper(DenseVector& x) {
  upper_.SolveBackwardByColumns(x);
  Permute(col_of_step_, x);
}

void LuFactorization::SolveUpperIndexed(IndexedVector& x) {
  if (is_identity_) {
    if (x.non_zeros.empty()) x.ListNonZeros();
    return;
  }
  SolveBackward(upper_, x);
  PermuteListed(col_of_step_, x);
}

void LuFactorization::SolveUpperTransposed(DenseVector& y) {
  Permute(col_steps_, y);
  upper_.SolveForwardByRows(y);
}

void LuFactorization::SolveUpperTransposedIndexed(IndexedVector& y) {
  if (is_identity_) return;
  if (y.non_zeros.empty()) return SolveUpperTransposed(y.values);
  PermuteListed(col_steps_, y);
  upper_transposed_.ReachableRows(y.non_zeros);
  if (y.non_zeros.empty()) {
    upper_.SolveForwardByRows(y.values);
  } else {
    upper_.SolveForwardByRowsListed(y);
  }
}

int LuFactorization::SolveUpperTransposedForUnitRow(int row, IndexedVector& y) const {
  const int step = col_steps_.Apply(row);
  y[step] = 1.0;
  y.non_zeros.push_back(step);
  if (is_identity_) return step;
  if (upper_transposed_.IsDiagonalOnlyColumn(step)) {
    y[step] /= upper_transposed_.Diagonal(step);
  } else {
    SolveForward(upper_transposed_, step, y);
  }
  return step;
}

void LuFactorization::SolveLowerTransposed(DenseVector& y) {
  lower_.SolveBackwardByRows(y);
  Permute(row_of_step_, y);
}

bool LuFactorization::SolveLowerTransposedIndexed(IndexedVector& y, DenseVector* permuted_result) {
  if (is_identity_) {
    if (y.non_zeros.empty()) y.ListNonZeros();
    return false;
  }
  lower_transposed_.ReachableRows(y.non_zeros);
  const bool is_dense = y.non_zeros.empty();
  if (is_dense) {
    const int last = lower_.SolveBackwardByRows(y.values);
    for (int step = 0; step <= last; ++step) {
      if (y[step] != 0.0) y.non_zeros.push_back(step);
    }
  } else {
    lower_.SolveBackwardByRowsListed(y);
  }
  const bool keeps_permuted_result = is_dense && permuted_result != nullptr;
  if (keeps_permuted_result) *permuted_result = y.values;
  PermuteListed(row_of_step_, y);
  return keeps_permuted_result;
}

// A norm does not depend on the order, so both leave out the last permutation.

double LuFactorization::SquaredNormOfSolution(const SparseVector& column) {
  if (is_identity_) return SquaredNorm(column);
  norm_scratch_.Reset(lower_.num_rows());
  SolveLowerFromSparse(column, norm_scratch_);
  return SolveBackwardSquaredNorm(upper_, norm_scratch_);
}

double LuFactorization::SquaredNormOfInverseRow(int row) {
  if (is_identity_) return 1.0;
  norm_scratch_.Reset(lower_.num_rows());
  SolveUpperTransposedForUnitRow(row, norm_scratch_);
  return SolveBackwardSquaredNorm(lower_transposed_, norm_scratch_);
}

void LuFactorization::Permute(const Permutation& permutation, DenseVector& x) {
  if (permutation.empty()) return;
  ScatterByPermutation(permutation, x, scratch_);
  x.swap(scratch_);
}

void LuFactorization::PermuteListed(const Permutation& permutation, IndexedVector& x) {
  if (permutation.empty()) return;
  x.values.swap(zeros_);
  for (int& position : x.non_zeros) {
    const double value = std::exchange(zeros_[position], 0.0);
    position = permutation[position];
    x[position] = value;
  }
}

}  // namespace optimization::trelp
