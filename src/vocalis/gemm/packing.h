// Packing an operand into the order in which the kernels read it.
//
// Both operands are seen from their side: "width" counts the rows of the left one and the columns
// of the right one. A packed block is a series of depth slices, a slice a series of runs as wide as
// a kernel, and a run has, for each pair of depth levels, cells of up to 4 widths x 2 levels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vennick {

struct SideView {
  const uint8_t* at(ptrdiff_t w, ptrdiff_t d) const {
    return data + (depth_contiguous ? w * stride + d : w + d * stride);
  }

  // At most `count` widths from `first` on.
  SideView Part(int first, int count) const {
    return {at(first, 0), std::min(count, width - first), depth, stride, depth_contiguous};
  }

  const uint8_t* data;
  int width;
  int depth;
  int stride;
  bool depth_contiguous;
};

// Within a cell: all widths of one level and then of the next, or the two levels side by side.
enum class CellOrder { kDepthMajor, kWidthMajor };

// Memory that someone else owns.
struct PackedBlock {
  uint8_t* RunAt(ptrdiff_t w, ptrdiff_t d) const {
    return bytes + l2_width * d + w * std::min<ptrdiff_t>(l1_depth, l2_depth - d);
  }

  int l1_depth;
  int l2_width;
  int l2_depth;
  uint8_t* bytes;
  int32_t* width_sums;  // Of each width's packed values.
};

// Packs runs of `kWidth`, padded with zeros. With a `kMax` below 255, values are rounded to that
// range: to the nearest, or, for deep products, with offsets that vary so that the errors cancel.
template <int kWidth, CellOrder kOrder, int kMax>
void PackSideBlock(const SideView& source, const PackedBlock& block);

}  // namespace vennick
