#include "pictor/stabilize/motion/support/stacked_least_squares.h"

#include "pictor/stabilize/motion/support/image_ops.h"

namespace video::stabilization {

StackedLeastSquares::StackedLeastSquares(int rows, int unknowns)
    : matrix_(cvx::Mat::zeros(rows, unknowns, CV_32F)),
      right_side_(cvx::Mat::zeros(rows, 1, CV_32F)),
      solution_(unknowns, 1, CV_32F) {}

bool StackedLeastSquares::Solve(std::vector<float>* solution) {
  if (!cvx::solve(matrix_, right_side_, solution_, cv::DECOMP_SVD)) return false;
  solution->assign(solution_.begin<float>(), solution_.end<float>());
  return true;
}

}  // namespace video::stabilization
