// One matrix product, as the driver sees it.
#pragma once

#include "vocalis/gemm/packing.h"

namespace vennick {

enum class MapOrder { ColMajor, RowMajor };

// Where the finished sums go. Several threads may store different rows at once.
class ResultSink {
 public:
  explicit ResultSink(MapOrder order) : order_(order) {}
  virtual ~ResultSink() = default;

  MapOrder order() const { return order_; }

  virtual void StoreColumn(int first_row, int col, const int32_t* sums, int count) const = 0;

 private:
  MapOrder order_;
};

struct Product {
  int rows() const { return lhs.width; }
  int cols() const { return rhs.width; }
  int depth() const { return lhs.depth; }

  SideView lhs;
  SideView rhs;
  int32_t lhs_offset;
  int32_t rhs_offset;
  const ResultSink& result;
};

}  // namespace vennick
