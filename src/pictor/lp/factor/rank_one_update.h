// Basis changes in middle product form: the basis is L T1 ... Tk U, with each T = I + u v'.
#pragma once

#include <vector>

#include "pictor/lp/data/packed_column_matrix.h"

namespace optimization::trelp {

// One T, whose inverse is I - u v' / scale with scale = 1 + v' u.
struct RankOneElementaryMatrix {
  const PackedColumnMatrix* storage;
  int u_column;
  int v_column;
  double scale;
};

class RankOneUpdateProduct {
 public:
  void Clear();
  void Append(const RankOneElementaryMatrix& matrix);

  // Of all the vectors u and v.
  int num_entries() const { return num_entries_; }

  // d <- T^-1 d, and y <- y T^-1, for the whole product T.
  void RightSolve(DenseVector& d) const;
  void LeftSolve(DenseVector& y) const;

  // These keep the list while it is short, and otherwise empty it.
  void RightSolveSparse(IndexedVector& d);
  void LeftSolveSparse(IndexedVector& y);

 private:
  enum class Side { kLeft, kRight };

  // Solving with one matrix adds a multiple of a stored column.
  struct Correction {
    const PackedColumnMatrix* storage;
    int column;
    double multiplier;
  };

  Correction CorrectionOf(Side side, int step, const DenseVector& x) const;
  void SolveDenseFrom(Side side, int first_step, DenseVector& x) const;
  void SolveSparse(Side side, IndexedVector& x);

  std::vector<RankOneElementaryMatrix> matrices_;
  int num_entries_ = 0;
  BitSet listed_;  // Empty between calls.
};

}  // namespace optimization::trelp
