// A linear least-squares problem kept as its full matrix of rows, in single precision, and solved
// by singular-value decomposition: where the rows leave the solution open, it is the shortest one.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/support/mat.h"

namespace video::stabilization {

class StackedLeastSquares {
 public:
  // All rows and targets 0.
  StackedLeastSquares(int rows, int unknowns);

  // Row r's entries, one per unknown, and its target.
  float* Row(int r) { return matrix_.ptr<float>(r); }
  float& Target(int r) { return *right_side_.ptr<float>(r); }

  // Minimises the sum of the squared differences of row . u and target. False when the solution
  // is not finite.
  bool Solve(std::vector<float>* solution);

 private:
  cvx::Mat matrix_;
  cvx::Mat right_side_;
  cvx::Mat solution_;
};

}  // namespace video::stabilization
