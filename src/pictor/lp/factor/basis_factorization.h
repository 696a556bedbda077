// The inverse of the simplex's basis B, whose column i is column basis[i] of the program.
//
// It is an LU factorisation of a recent basis and the changes made since, as rank-one updates or as
// an eta file. After a set number of changes it factorises afresh. Every solve adds to a measure of
// work that does not depend on the clock.
#pragma once

#include "pictor/lp/control/stats.h"
#include "pictor/lp/control/status.h"
#include "pictor/lp/factor/eta_factorization.h"
#include "pictor/lp/factor/lu_factorization.h"
#include "pictor/lp/factor/rank_one_update.h"

namespace optimization::trelp {

// The deterministic work of processing one matrix entry: roughly seconds.
inline constexpr double kWorkPerEntry = 2e-9;

class BasisFactorization {
 public:
  // Both must outlive this object, which always reads their current contents.
  BasisFactorization(const ColumnListView& matrix, const IndexList& basis);

  // A change of the update form must be followed by a factorisation, unless IsFresh().
  void ApplyParameters(const TrelpParameters& parameters);

  // Makes this the identity.
  void Clear();

  // These fail with ERROR_LU on a singular basis, and then leave the identity.
  Status FactorizeFresh();  // Skips the work when B is the identity.
  Status Refactor();
  Status RefactorIfUpdated();

  // Whether no change was made since the last factorisation.
  bool IsFresh() const { return update_count_ == 0; }

  // Takes in a change that the basis list already shows. `direction` is FtranColumn() of the
  // entering column, and BtranUnitRow() of the leaving row should have been called as well. The
  // eta form takes over the direction's values, which the caller finds empty afterwards; its
  // list of non-zeros stays.
  Status Update(int entering_col, int leaving_row, IndexedVector& direction);

  // See LuFactorization::col_steps().
  const Permutation& ColumnPermutation() const { return lu_.col_steps(); }
  void ClearColumnPermutation() { lu_.ClearColumnPermutation(); }

  // Left solves, y <- y B^-1. An indexed vector ends with a complete list.
  void Btran(DenseVector& y);
  void BtranSparse(IndexedVector& y);
  void BtranUnitRow(int row, IndexedVector& y);

  // Right solves, d <- B^-1 d. An indexed vector ends with a complete list.
  void Ftran(DenseVector& d);
  void FtranSparse(IndexedVector& d);
  void FtranColumn(int col, IndexedVector& d);

  // B^-1 times the result of the last BtranUnitRow(), part of whose work it reuses.
  const DenseVector& FtranForTau(const IndexedVector& unit_row_left_inverse);

  // The squared norms of B^-1 column, and of a row of B^-1. Right only while IsFresh().
  double FtranSquaredNorm(const SparseVector& column);
  double BtranUnitRowSquaredNorm(int row);

  double DeterministicWork() const { return deterministic_work_; }

 private:
  struct Stats : StatGroup {
    Stats() : StatGroup("BasisFactorization") {}
    IntegerDistribution refactorization_interval{"refactorization_interval", this};
  };

  int num_rows() const { return matrix_.num_rows(); }
  bool IsIdentityBasis() const;
  Status Factorize();
  Status AppendRankOneUpdate(int column_vector, int row_vector, int leaving_row);
  void SolveUpperForUnitRow(int row, IndexedVector& y);
  void ChargeSolve(int num_input_entries);

  const ColumnListView& matrix_;
  const IndexList& basis_;
  LuFactorization lu_;

  bool rank_one_mode_ = true;
  int update_limit_ = 0;
  int update_count_ = 0;

  // A rank-one update is made of half-solved vectors that the simplex needs anyway, so those are
  // stored on the way: e' U^-1 for each row, and the vector before the solve with U for each
  // column. The slots say where, or hold kNone. The row store also holds each update's u.
  PackedColumnMatrix row_vector_store_;
  PackedColumnMatrix column_vector_store_;
  IndexList row_vector_slot_;
  IndexList column_vector_slot_;
  RankOneUpdateProduct rank_one_factors_;
  IndexedVector scratch_;  // Zero between calls.

  EtaFactorization eta_factors_;

  IndexedVector tau_;
  bool tau_wanted_ = false;  // FtranForTau() is in use, so BtranUnitRow() should prepare it.
  bool tau_ready_ = false;   // It did: tau_ holds the permuted right-hand side.

  double deterministic_work_ = 0.0;
  Stats stats_;
};

}  // namespace optimization::trelp
