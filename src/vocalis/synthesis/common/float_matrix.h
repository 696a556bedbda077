// A row-major array of floats that keeps its values when its shape changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace speech::fenra {

class FloatMatrix {
 public:
  uint32_t columns() const { return columns_; }
  uint32_t rows() const { return rows_; }

  float* row(uint32_t index) { return data_.data() + size_t{index} * columns_; }
  const float* row(uint32_t index) const { return data_.data() + size_t{index} * columns_; }

  // Keeps the top-left block that both shapes have; the rest is 0. A shape too large for memory
  // throws std::bad_alloc.
  void Resize(uint32_t columns, uint32_t rows);
  void Clear() { *this = FloatMatrix(); }

 private:
  std::vector<float> data_;
  uint32_t columns_ = 0;
  uint32_t rows_ = 0;
};

}  // namespace speech::fenra
