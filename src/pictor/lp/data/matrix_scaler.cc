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

constexpr double kSmallestNormal = std::numeric_limits<double>::min();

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

  // The geometric mean of the extremes. Where their product is endless or 0 it is taken as the
  // product of their roots: entries of 1e300 and 1e290 have a product of 1e590, whose root is
  // infinite and would leave the row all zeros, and entries of 1e-200 one of 0, whose root would
  // leave them infinite. A product below the normal doubles but above 0 keeps its root, which is
  // finite and not 0: it only rounds more.
  double GeometricFactor() const {
    const double product = largest * smallest;
    return std::isfinite(product) && product != 0.0 ? std::sqrt(product)
                                                    : std::sqrt(largest) * std::sqrt(smallest);
  }

  // The largest magnitude. Dividing by it would carry an entry of 1e-100 beside 1e270 below the
  // smallest normal double, where it loses its digits or vanishes, and with it what it asks of
  // its column: the factor stops short of that, at the smallest entry over the smallest normal
  // double, leaving the largest above 1. An entry that is already below the normal doubles keeps
  // no digit to spare, so a row or column that holds one is divided by nothing larger than 1
  // (5e-324 over 4 is 0).
  double LargestFactor() const {
    if (!(largest > 1.0) || smallest / largest >= kSmallestNormal) return largest;
    double factor = smallest / kSmallestNormal;
    // That quotient rounds, and may round up: a step down keeps the smallest entry normal.
    while (factor > 1.0 && smallest / factor < kSmallestNormal) {
      factor = std::nextafter(factor, 0.0);
    }
    return std::max(1.0, factor);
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
