#include "vocalis/network/engine/weight_product.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>

#include "vocalis/network/quantization/quantization.h"

namespace tav {
namespace {

constexpr int kRowMajorLayout = 1;
constexpr float kPracticallyZero = 1e-5f;  // Inputs no larger than this skip the 8-bit product.
constexpr float kWholeRange = 100;         // Per cent of the input values that its range spans.

using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic>;
using Stride = Eigen::OuterStride<>;
using ColumnsMap = Eigen::Map<Matrix, 0, Stride>;
using RowMajorWeights =
    Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>;
using ColMajorWeights = Eigen::Map<const Matrix>;

ColumnsMap Map(Columns columns, int first_row, int rows, int batch) {
  return ColumnsMap(columns.data + first_row, rows, batch, Stride(columns.stride));
}

}  // namespace

WeightProduct::WeightProduct(const TavMatrix& matrix, int rows, int cols, Arithmetic arithmetic,
                             int max_batch_size, float dot_min, float dot_max)
    : matrix_(matrix),
      rows_(rows),
      cols_(cols),
      row_major_(matrix.layout == kRowMajorLayout),
      arithmetic_(arithmetic),
      dot_min_(dot_min),
      dot_max_(dot_max) {
  if (arithmetic == Arithmetic::kFloat) return;
  gathered_input_.resize(size_t(cols) * max_batch_size);
  quantized_input_.resize(gathered_input_.size());
  product_.resize(size_t(rows) * max_batch_size);
  if (arithmetic == Arithmetic::kUint8Optimized) quantized_product_.resize(product_.size());
}

void WeightProduct::MultiplyAdd(Columns x, int batch, int first_row, int count, Columns y,
                                ProductRange* range) {
  if (count <= 0 || batch <= 0) return;
  if (arithmetic_ == Arithmetic::kFloat) {
    MultiplyFloat(x, batch, first_row, count, y, range);
  } else {
    MultiplyQuantized(x, batch, y);
  }
}

void WeightProduct::MultiplyFloat(Columns x, int batch, int first_row, int count, Columns y,
                                  ProductRange* range) const {
  const ColumnsMap input = Map(x, 0, cols_, batch);
  Matrix product;
  if (row_major_) {
    product = RowMajorWeights(matrix_.floats(), rows_, cols_).middleRows(first_row, count) * input;
  } else {
    product = ColMajorWeights(matrix_.floats(), rows_, cols_).middleRows(first_row, count) * input;
  }
  if (range != nullptr) *range = {product.minCoeff(), product.maxCoeff()};
  Map(y, first_row, count, batch) += product;
}

void WeightProduct::MultiplyQuantized(Columns x, int batch, Columns y) {
  float* gathered = gathered_input_.data();
  for (int b = 0; b < batch; ++b) std::copy_n(x.at(b), cols_, gathered + b * cols_);
  const int values = cols_ * batch;
  const bool all_zero = std::all_of(gathered, gathered + values,
                                    [](float v) { return std::fabs(v) <= kPracticallyZero; });
  if (all_zero && skips_practically_zero_) return;
  float input_min, input_max;
  QuantizeToUint8(gathered, values, kWholeRange, quantized_input_.data(), &input_min, &input_max);
  // The product is column-major: the weights count as transposed when stored row by row.
  if (arithmetic_ == Arithmetic::kUint8) {
    QuantizedMatMulFloat(row_major_, false, false, rows_, batch, cols_, matrix_.bytes(),
                         matrix_.range_min, matrix_.range_max, quantized_input_.data(), input_min,
                         input_max, product_.data());
  } else {
    QuantizedMatMulUint8(row_major_, false, false, rows_, batch, cols_, matrix_.bytes(),
                         matrix_.range_min, matrix_.range_max, quantized_input_.data(), input_min,
                         input_max, quantized_product_.data(), dot_min_, dot_max_);
    Dequantize(quantized_product_.data(), rows_ * batch, dot_min_, dot_max_, product_.data());
  }
  Map(y, 0, rows_, batch) += Eigen::Map<const Matrix>(product_.data(), rows_, batch);
}

}  // namespace tav
