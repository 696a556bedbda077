#include "pictor/stabilize/motion/support/normal_equations.h"

#include "pictor/stabilize/motion/support/image_ops.h"

namespace video::stabilization {
namespace {

// The rows are made of floats. Directions that they determine less well than this, relative to the
// best one, are rounding noise. (The sums hold the squares of the rows' singular values.)
constexpr double kNoiseLevel = 1e-7 * 1e-7;

template <typename T>
cvx::Mat ViewAsMatrix(std::vector<T>* values, int rows) {
  return cvx::Mat(rows, values->size() / rows, cv::DataType<T>::type, values->data());
}

template <typename T>
cvx::Mat CompleteSymmetric(std::vector<T>* upper_triangle, int size) {
  cvx::Mat matrix = ViewAsMatrix(upper_triangle, size);
  cv::completeSymm(matrix);
  return matrix;
}

// False when a value does not fit a float.
template <typename T>
bool StoreAsFloats(const std::vector<T>& values, std::vector<float>* floats) {
  floats->assign(values.begin(), values.end());
  return std::all_of(floats->begin(), floats->end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

template <typename T>
bool NormalEquations<T>::SolveInPrecision(std::vector<T>* solution) {
  solution->assign(unknowns_, 0);
  cvx::Mat x = ViewAsMatrix(solution, unknowns_);
  std::vector<float> floats;
  return cvx::solve(CompleteSymmetric(&matrix_, unknowns_), ViewAsMatrix(&right_side_, unknowns_),
                    x, cv::DECOMP_LU) &&
         StoreAsFloats(*solution, &floats);
}

template <typename T>
bool NormalEquations<T>::Solve(std::vector<float>* solution) {
  std::vector<T> values;
  return SolveInPrecision(&values) && StoreAsFloats(values, solution);
}

template <>
bool NormalEquations<double>::SolveMinimumNorm(std::vector<float>* solution) {
  const cvx::Mat matrix = CompleteSymmetric(&matrix_, unknowns_);
  if (!cv::checkRange(matrix)) return false;
  cv::SVD svd(matrix);
  svd.w.setTo(0, svd.w < svd.w.at<double>(0) * kNoiseLevel);

  std::vector<double> values(unknowns_);
  svd.backSubst(ViewAsMatrix(&right_side_, unknowns_), ViewAsMatrix(&values, unknowns_));
  return StoreAsFloats(values, solution);
}

template bool NormalEquations<float>::Solve(std::vector<float>*);
template bool NormalEquations<double>::Solve(std::vector<float>*);
template bool NormalEquations<float>::SolveInPrecision(std::vector<float>*);
template bool NormalEquations<double>::SolveInPrecision(std::vector<double>*);

}  // namespace video::stabilization
