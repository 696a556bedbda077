#include "pictor/lp/data/matrix_scaler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/lp_data/matrix_scaler"

namespace optimization::trelp {
namespace {

constexpr int kMaxGeometricRounds = 4;
constexpr double kMaxRangeForGeometricScaling = 1e20;
constexpr double kAcceptableVariance = 10.0;

// The geometric passes divide by the power of two nearest, in ratio, to the geometric mean of the
// extreme magnitudes, the max passes by the least power of two not below the largest one, in
// place of the mean and the largest magnitude themselves. Dividing by a power of two is exact, and
// so is undoing it: with the plain factors every scaled entry, bound and value was rounded twice,
// and a presolved program of integers lost its exact answer (the mean of 16,383 integers came
// back 5e-5 off and IMPRECISE).
double NearestPowerOfTwo(double factor) {
  int exponent = 0;
  const double mantissa = std::frexp(factor, &exponent);  // factor = mantissa * 2^exponent
  return std::ldexp(1.0, mantissa < M_SQRT1_2 ? exponent - 1 : exponent);
}

// The extreme non-zero magnitudes of one row or column.
struct Extremes {
  double smallest = kInfinity;
  double largest = 0.0;

  void Add(double coefficient) {
    if (coefficient == 0.0) return;
    smallest = std::min(smallest, std::abs(coefficient));
    largest = std::max(largest, std::abs(coefficient));
  }
  bool empty() const { return largest == 0.0; }
  double GeometricFactor() const { return NearestPowerOfTwo(std::sqrt(largest * smallest)); }
  // Dividing by the largest entry would carry one of 1e-100 beside 1e270 below the smallest
  // normal double, where it loses its digits or vanishes, and what it asks of its column with it:
  // the factor stops short of that, leaving the largest above 1. An entry that is already below
  // the normal doubles keeps no digit to spare, so a row or column that holds one is divided by
  // nothing larger than 1 (5e-324 over 4 is 0).
  double LargestFactor() const {
    const double factor = PowerOfTwoAtLeast(largest);
    if (!(factor > 1.0)) return factor;
    const double room = smallest / std::numeric_limits<double>::min();
    if (!(room < factor)) return factor;
    return std::max(1.0, std::ldexp(1.0, std::ilogb(room)));
  }
};

void ApplyFactors(const DenseVector& factors, bool multiply, DenseVector* vector_to_scale) {
  if (IS_NULL_ARGUMENT(vector_to_scale, "vector_to_scale")) return;
  DenseVector& values = *vector_to_scale;
  for (int i = 0; i < std::min(Size(values), Size(factors)); ++i) {
    values[i] = multiply ? values[i] * factors[i] : values[i] / factors[i];
  }
}

}  // namespace

double PowerOfTwoAtLeast(double factor) {
  int exponent = 0;
  const double mantissa = std::frexp(factor, &exponent);
  // Above the largest power of two that a double holds the next one is infinite, and dividing by
  // it would leave a column or row of entries up to 1.8e308 all zeros: the largest finite one
  // takes their place, leaving what is divided by it below 2.
  return std::ldexp(1.0, std::min(mantissa == 0.5 ? exponent - 1 : exponent,
                                  std::numeric_limits<double>::max_exponent - 1));
}

void MatrixScaler::Attach(SparseMatrix* matrix) {
  matrix_ = matrix;
  row_scale_.assign(matrix->num_rows(), 1.0);
  col_scale_.assign(matrix->num_cols(), 1.0);
}

void MatrixScaler::ComputeAndApply() {
  double smallest = 0.0;
  double largest = 0.0;
  matrix_->MagnitudeRange(&smallest, &largest);
  if (smallest == 0.0) return;

  if (largest / smallest < kMaxRangeForGeometricScaling) {
    for (int round = 0; round < kMaxGeometricRounds; ++round) {
      const int rows = RowPass(Factor::kGeometricMean);
      const int columns = ColumnPass(Factor::kGeometricMean);
      if (MagnitudeVariance() < kAcceptableVariance || rows + columns == 0) break;
    }
  }
  RowPass(Factor::kLargest);
  ColumnPass(Factor::kLargest);
}

void MatrixScaler::ApplyToRowVector(bool multiply, DenseVector* vector_to_scale) const {
  ApplyFactors(row_scale_, multiply, vector_to_scale);
}

void MatrixScaler::ApplyToColumnVector(bool multiply, DenseVector* vector_to_scale) const {
  ApplyFactors(col_scale_, multiply, vector_to_scale);
}

int MatrixScaler::RowPass(Factor factor) {
  std::vector<Extremes> rows(matrix_->num_rows());
  for (int col = 0; col < matrix_->num_cols(); ++col) {
    for (const auto [row, a] : matrix_->column(col)) rows[row].Add(a);
  }
  DenseVector factors(rows.size(), 1.0);
  for (int row = 0; row < Size(rows); ++row) {
    if (rows[row].empty()) continue;
    factors[row] =
        factor == Factor::kLargest ? rows[row].LargestFactor() : rows[row].GeometricFactor();
  }
  return DivideRows(factors);
}

int MatrixScaler::ColumnPass(Factor factor) {
  int count = 0;
  for (int col = 0; col < matrix_->num_cols(); ++col) {
    Extremes column;
    for (const SparseEntry& entry : matrix_->column(col)) column.Add(entry.coefficient);
    if (column.empty()) continue;
    DivideColumn(col,
                 factor == Factor::kLargest ? column.LargestFactor() : column.GeometricFactor());
    ++count;
  }
  return count;
}

int MatrixScaler::DivideRows(const DenseVector& factors) {
  for (int col = 0; col < matrix_->num_cols(); ++col) {
    for (auto& [row, a] : matrix_->mutable_column(col)) a /= factors[row];
  }
  ApplyFactors(factors, /*multiply=*/true, &row_scale_);
  return Size(factors) - std::count(factors.begin(), factors.end(), 1.0);
}

void MatrixScaler::DivideColumn(int col, double factor) {
  col_scale_[col] *= factor;
  for (SparseEntry& entry : matrix_->mutable_column(col)) entry.coefficient /= factor;
}

double MatrixScaler::MagnitudeVariance() const {
  double sum = 0.0;
  double sum_of_squares = 0.0;
  int count = 0;
  for (int col = 0; col < matrix_->num_cols(); ++col) {
    for (const SparseEntry& entry : matrix_->column(col)) {
      if (entry.coefficient == 0.0) continue;
      sum += std::abs(entry.coefficient);
      sum_of_squares += entry.coefficient * entry.coefficient;
      ++count;
    }
  }
  return count == 0 ? 0.0 : (sum_of_squares - sum * sum / count) / count;
}

}  // namespace optimization::trelp
