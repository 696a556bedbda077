#include "vocalis/synthesis/common/float_matrix.h"

#include <algorithm>
#include <new>

namespace speech::fenra {

void FloatMatrix::Resize(uint32_t columns, uint32_t rows) {
  const uint64_t size = uint64_t{columns} * rows;
  if (size > data_.max_size()) throw std::bad_alloc();
  if (columns == columns_) {
    data_.resize(size);
  } else {
    std::vector<float> data(size);
    for (uint32_t r = 0; r < std::min(rows, rows_); ++r) {
      std::copy_n(row(r), std::min(columns, columns_), data.data() + size_t{r} * columns);
    }
    data_ = std::move(data);
  }
  columns_ = columns;
  rows_ = rows;
}

}  // namespace speech::fenra
