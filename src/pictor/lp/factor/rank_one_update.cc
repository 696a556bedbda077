#include "pictor/lp/factor/rank_one_update.h"

namespace optimization::trelp {

void RankOneUpdateProduct::Clear() {
  matrices_.clear();
  num_entries_ = 0;
}

void RankOneUpdateProduct::Append(const RankOneElementaryMatrix& matrix) {
  matrices_.push_back(matrix);
  num_entries_ += matrix.storage->EntryCount(matrix.u_column);
  num_entries_ += matrix.storage->EntryCount(matrix.v_column);
}

void RankOneUpdateProduct::RightSolve(DenseVector& d) const { SolveDenseFrom(Side::kRight, 0, d); }
void RankOneUpdateProduct::LeftSolve(DenseVector& y) const { SolveDenseFrom(Side::kLeft, 0, y); }
void RankOneUpdateProduct::RightSolveSparse(IndexedVector& d) { SolveSparse(Side::kRight, d); }
void RankOneUpdateProduct::LeftSolveSparse(IndexedVector& y) { SolveSparse(Side::kLeft, y); }

// A left solve takes the matrices from last to first, and with u and v exchanged.
RankOneUpdateProduct::Correction RankOneUpdateProduct::CorrectionOf(Side side, int step,
                                                                    const DenseVector& x) const {
  if (side == Side::kRight) {
    const RankOneElementaryMatrix& t = matrices_[step];
    return {t.storage, t.u_column, -t.storage->ColumnDot(t.v_column, x) / t.scale};
  }
  const RankOneElementaryMatrix& t = matrices_[Size(matrices_) - 1 - step];
  return {t.storage, t.v_column, -t.storage->ColumnDot(t.u_column, x) / t.scale};
}

void RankOneUpdateProduct::SolveDenseFrom(Side side, int first_step, DenseVector& x) const {
  for (int step = first_step; step < Size(matrices_); ++step) {
    const auto [storage, column, multiplier] = CorrectionOf(side, step, x);
    storage->AddScaledColumn(column, multiplier, x);
  }
}

void RankOneUpdateProduct::SolveSparse(Side side, IndexedVector& x) {
  const int too_many = static_cast<int>(IndexedVector::kSparseRatio * x.size());
  const auto is_sparse = [&] { return !x.non_zeros.empty() && Size(x.non_zeros) < too_many; };

  int step = 0;
  if (is_sparse()) {
    if (listed_.size() != x.size()) listed_.Reset(x.size());
    for (const int position : x.non_zeros) listed_.Set(position);
    for (; step < Size(matrices_) && is_sparse(); ++step) {
      const auto [storage, column, multiplier] = CorrectionOf(side, step, x.values);
      storage->AddScaledColumnTracked(column, multiplier, x, listed_);
    }
    for (const int position : x.non_zeros) listed_.Clear(position);
  }
  if (is_sparse()) return;
  x.non_zeros.clear();
  SolveDenseFrom(side, step, x.values);
}

}  // namespace optimization::trelp
