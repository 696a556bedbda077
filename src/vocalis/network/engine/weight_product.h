// The product of one weight matrix with a batch of input columns, in the arithmetic of its layer:
// floats, 8-bit weights times inputs quantised on the fly with a float result, or, where the layer
// stores the product's range, an 8-bit result too.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/network/config/tav_matrix.h"

namespace tav {

// The three arithmetics of every layer kind. Each layer holds its arithmetic as a value and its
// weights as one WeightProduct per matrix, in place of a class for each kind and arithmetic with
// its own weight views. The factories pick the arithmetic from the weight type and the stored
// range (ArithmeticOf); its results, logs and errors are those such a class would give, so nothing
// outside the engine tells the two apart.
enum class Arithmetic { kFloat, kUint8, kUint8Optimized };

// The smallest and largest element of a logged product.
struct ProductRange {
  float min;
  float max;
};

// Columns of a [batch][time][unit] buffer at one time step.
struct Columns {
  float* at(int column) const { return data + column * stride; }

  float* data;
  ptrdiff_t stride;
};

class WeightProduct {
 public:
  // A rows x cols view of the matrix's values, which stay in the configuration: row-major when its
  // layout is 1, column-major otherwise. `dot_min` and `dot_max` bound the optimised product.
  WeightProduct(const TavMatrix& matrix, int rows, int cols, Arithmetic arithmetic,
                int max_batch_size, float dot_min = 0, float dot_max = 0);

  // The 8-bit forms compute all rows at once, on the last shard only.
  bool IsSharded() const { return arithmetic_ == Arithmetic::kFloat; }

  // y[rows first_row .. first_row + count) += W x, over `batch` columns. A float product's range is
  // stored in `range` when given.
  void MultiplyAdd(Columns x, int batch, int first_row, int count, Columns y,
                   ProductRange* range = nullptr);

  // An 8-bit product skips inputs whose every value is within 1e-5 of 0, leaving y as it is;
  // after this call it multiplies them too, as the LSTM's projection of its block output does.
  void KeepPracticallyZeroInputs() { skips_practically_zero_ = false; }

  int rows() const { return rows_; }
  int cols() const { return cols_; }

 private:
  void MultiplyFloat(Columns x, int batch, int first_row, int count, Columns y,
                     ProductRange* range) const;
  void MultiplyQuantized(Columns x, int batch, Columns y);

  const TavMatrix& matrix_;
  int rows_;
  int cols_;
  bool row_major_;
  Arithmetic arithmetic_;
  float dot_min_;
  float dot_max_;
  bool skips_practically_zero_ = true;
  std::vector<float> gathered_input_;
  std::vector<uint8_t> quantized_input_;
  std::vector<uint8_t> quantized_product_;
  std::vector<float> product_;
};

}  // namespace tav
