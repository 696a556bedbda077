#include "pictor/lp/factor/basis_factorization.h"

#include <algorithm>
#include <utility>

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/basis_representation"

namespace optimization::trelp {
namespace {

// How many times a factorisation counts each entry that it produces.
constexpr int kFactorizationCost = 10;

}  // namespace

BasisFactorization::BasisFactorization(const ColumnListView& matrix, const IndexList& basis)
    : matrix_(matrix), basis_(basis) {
  ApplyParameters(TrelpParameters());
}

void BasisFactorization::ApplyParameters(const TrelpParameters& parameters) {
  rank_one_mode_ = parameters.rank_one_updates();
  update_limit_ = parameters.max_updates_before_refactorization();
  lu_.ApplyParameters(parameters);
}

void BasisFactorization::Clear() {
  update_count_ = 0;
  tau_ready_ = false;
  lu_.Reset();
  eta_factors_.Clear();
  rank_one_factors_.Clear();
  row_vector_store_.Reset(num_rows());
  column_vector_store_.Reset(num_rows());
  row_vector_slot_.assign(num_rows(), kNone);
  column_vector_slot_.assign(matrix_.num_cols(), kNone);
  scratch_.values.resize(num_rows());
}

Status BasisFactorization::FactorizeFresh() {
  Clear();
  return IsIdentityBasis() ? Status() : Factorize();
}

Status BasisFactorization::Refactor() {
  stats_.refactorization_interval.Add(update_count_);
  Clear();
  return Factorize();
}

Status BasisFactorization::RefactorIfUpdated() { return IsFresh() ? Status() : Refactor(); }

bool BasisFactorization::IsIdentityBasis() const {
  for (int row = 0; row < num_rows(); ++row) {
    const SparseVector& column = matrix_.column(basis_[row]);
    if (column.size() != 1 || column.CoefficientAt(row) != 1.0) return false;
  }
  return true;
}

Status BasisFactorization::Factorize() {
  Status status = lu_.Factorize(ColumnListView(matrix_, basis_));
  deterministic_work_ += kFactorizationCost * kWorkPerEntry * lu_.CountEntries();
  return status;
}

Status BasisFactorization::Update(int entering_col, int leaving_row, IndexedVector& direction) {
  if (update_count_ >= update_limit_) return Refactor();
  if (rank_one_mode_) {
    const int column_vector = column_vector_slot_[entering_col];
    const int row_vector = row_vector_slot_[leaving_row];
    if (column_vector == kNone || row_vector == kNone) {
      LOG(INFO) << "One update vector is missing!!!";
      return Refactor();
    }
    TRELP_RETURN_IF_ERROR(AppendRankOneUpdate(column_vector, row_vector, leaving_row));
  } else {
    eta_factors_.Append(leaving_row, direction);
  }
  ++update_count_;
  tau_ready_ = false;
  return Status();
}

// Replacing column r of U by the half-solved entering column c gives U + (c - U e) e', which is
// (I + u v') U with u = c - U e and v' = e' U^-1.
Status BasisFactorization::AppendRankOneUpdate(int column_vector, int row_vector, int leaving_row) {
  column_vector_store_.CopyColumnToDense(column_vector, scratch_);
  for (const auto [row, a] : lu_.UColumn(leaving_row)) {
    scratch_[row] -= a;
    scratch_.non_zeros.push_back(row);
  }
  const double scale = 1.0 + row_vector_store_.ColumnDot(row_vector, scratch_.values);
  const int u_column = row_vector_store_.MoveListedColumn(scratch_);
  if (scale == 0.0) return TRELP_LOGGED_ERROR(Status::ERROR_LU, "Degenerate rank-one update.");
  rank_one_factors_.Append({&row_vector_store_, u_column, row_vector, scale});
  return Status();
}

// Of the two update forms, the one not in use is empty, so the dense solves can apply both.

void BasisFactorization::Btran(DenseVector& y) {
  ChargeSolve(num_rows());
  eta_factors_.LeftSolve(y);
  lu_.SolveUpperTransposed(y);
  rank_one_factors_.LeftSolve(y);
  lu_.SolveLowerTransposed(y);
}

void BasisFactorization::Ftran(DenseVector& d) {
  ChargeSolve(num_rows());
  lu_.SolveLowerPermuting(d);
  rank_one_factors_.RightSolve(d);
  lu_.SolveUpper(d);
  eta_factors_.RightSolve(d);
}

void BasisFactorization::BtranSparse(IndexedVector& y) {
  if (!rank_one_mode_) {
    Btran(y.values);
    y.ListNonZeros();
    return;
  }
  ChargeSolve(num_rows());
  lu_.SolveUpperTransposedIndexed(y);
  rank_one_factors_.LeftSolveSparse(y);
  lu_.SolveLowerTransposedIndexed(y, nullptr);
}

void BasisFactorization::BtranUnitRow(int row, IndexedVector& y) {
  ChargeSolve(1);
  y.Reset(num_rows());
  if (!rank_one_mode_) {
    y[y.non_zeros.emplace_back(row)] = 1.0;
    eta_factors_.LeftSolveListed(y);
    lu_.SolveLeftIndexed(y);
    return;
  }
  SolveUpperForUnitRow(row, y);
  rank_one_factors_.LeftSolveSparse(y);
  DenseVector* const tau = std::exchange(tau_wanted_, false) ? &tau_.values : nullptr;
  tau_ready_ = lu_.SolveLowerTransposedIndexed(y, tau);
  if (tau_ready_) tau_.non_zeros.clear();
}

void BasisFactorization::SolveUpperForUnitRow(int row, IndexedVector& y) {
  int& slot = row_vector_slot_[row];
  if (slot != kNone) return row_vector_store_.CopyColumnToDense(slot, y);
  const int first = lu_.SolveUpperTransposedForUnitRow(row, y);
  slot = y.non_zeros.empty() ? row_vector_store_.AppendDenseColumnFrom(y.values, first)
                             : row_vector_store_.AppendListedColumn(y);
}

void BasisFactorization::FtranSparse(IndexedVector& d) {
  ChargeSolve(Size(d.non_zeros));
  d.non_zeros.clear();
  if (rank_one_mode_) {
    lu_.SolveLowerPermuting(d.values);
    rank_one_factors_.RightSolve(d.values);
    lu_.SolveUpperIndexed(d);
  } else {
    lu_.SolveRight(d.values);
    eta_factors_.RightSolve(d.values);
    d.ListNonZeros();
  }
}

void BasisFactorization::FtranColumn(int col, IndexedVector& d) {
  const SparseVector& column = matrix_.column(col);
  ChargeSolve(column.size());
  if (!rank_one_mode_) {
    lu_.SolveRightSparse(column, num_rows(), d.values);
    eta_factors_.RightSolve(d.values);
    d.ListNonZeros();
    return;
  }
  d.Reset(num_rows());
  lu_.SolveLowerFromSparse(column, d);
  rank_one_factors_.RightSolveSparse(d);
  std::sort(d.non_zeros.begin(), d.non_zeros.end());
  column_vector_slot_[col] = column_vector_store_.AppendListedColumn(d);
  lu_.SolveUpperIndexed(d);
}

const DenseVector& BasisFactorization::FtranForTau(const IndexedVector& unit_row_left_inverse) {
  tau_wanted_ = true;
  if (!rank_one_mode_) {
    tau_.values = unit_row_left_inverse.values;
    tau_.non_zeros.clear();
    Ftran(tau_.values);
    return tau_.values;
  }
  ChargeSolve(num_rows());
  if (std::exchange(tau_ready_, false)) {
    lu_.SolveLowerPrepermuted(tau_.values);
  } else {
    tau_.Reset(num_rows());
    lu_.SolveLowerFromIndexed(unit_row_left_inverse, tau_);
  }
  rank_one_factors_.RightSolveSparse(tau_);
  lu_.SolveUpperIndexed(tau_);
  return tau_.values;
}

double BasisFactorization::FtranSquaredNorm(const SparseVector& column) {
  ChargeSolve(column.size());
  return lu_.SquaredNormOfSolution(column);
}

double BasisFactorization::BtranUnitRowSquaredNorm(int row) {
  ChargeSolve(1);
  return lu_.SquaredNormOfInverseRow(row);
}

void BasisFactorization::ChargeSolve(int num_input_entries) {
  if (num_rows() == 0) return;
  // Each term is rounded on its own, so that the work, and the point at which a work limit
  // stops a solve, do not depend on how the terms are grouped.
  const double density = static_cast<double>(num_input_entries) / num_rows();
  deterministic_work_ += kWorkPerEntry * rank_one_factors_.num_entries() +
                         (density + 1.0) * kWorkPerEntry * lu_.CountEntries();
}

}  // namespace optimization::trelp
