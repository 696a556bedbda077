#include "vocalis/gemm/packing.h"

#include <cstring>

#include "vocalis/gemm/block_sizes.h"

namespace vennick {
namespace {

constexpr int kFullRange = 255;
constexpr int kMinDepthForVariedRounding = 384;

// A run's share of 16 depth levels, in the orientation of its source.
template <int kWidth, bool kDepthContiguous>
struct RegisterBlock {
  static constexpr int kLines = kDepthContiguous ? kWidth : kRegisterDepth;
  static constexpr int kLineLength = kDepthContiguous ? kRegisterDepth : kWidth;

  RegisterBlock(const SideView& source, int w, int d) {
    const int widths = std::min(kWidth, source.width - w);
    const int levels = std::min(kRegisterDepth, source.depth - d);
    const uint8_t* line = source.at(w, d);
    const ptrdiff_t stride = source.stride;
    if (widths == kWidth && levels == kRegisterDepth) {
      for (int i = 0; i < kLines; ++i) std::memcpy(lines[i], line + i * stride, kLineLength);
      return;
    }
    std::memset(lines, 0, sizeof lines);
    for (int i = 0; i < (kDepthContiguous ? widths : levels); ++i) {
      std::memcpy(lines[i], line + i * stride, kDepthContiguous ? levels : widths);
    }
  }

  uint8_t& at(int w, int d) { return kDepthContiguous ? lines[w][d] : lines[d][w]; }

  uint8_t lines[kLines][kLineLength];
};

// Requantises register blocks. The offsets run through the multiples of 97 modulo 255: taken 16 at
// a time, one width after the other, where a width's 16 levels lie together in the source and a
// run has more than one width; else one by one in the order of the packed pairs. Padding draws
// offsets too.
template <int kWidth, bool kDepthContiguous, int kMax>
class Requantizer {
 public:
  explicit Requantizer(int depth) : varied_(depth >= kMinDepthForVariedRounding) {}

  void Apply(RegisterBlock<kWidth, kDepthContiguous>& block) {
    for (int w = 0; w < kWidth; ++w) {
      for (int d = 0; d < kRegisterDepth; ++d) {
        const int draw = kByWidth ? w * kRegisterDepth + d : d / 2 * 2 * kWidth + 2 * w + d % 2;
        const int offset = varied_ ? (next_offset_ + kStep * draw) % kFullRange : kFullRange / 2;
        block.at(w, d) = (block.at(w, d) * kMax + offset) / kFullRange;
      }
    }
    next_offset_ = (next_offset_ + kStep * kWidth * kRegisterDepth) % kFullRange;
  }

 private:
  static constexpr int kStep = 97;
  static constexpr bool kByWidth = kDepthContiguous && kWidth > 1;

  const bool varied_;
  // The first offset of each way: the 16 start from 128, and each width first moves them on by
  // 16 steps; one by one starts from 1 and moves on before each draw.
  int next_offset_ = kByWidth ? 150 : 98;
};

template <int kWidth, CellOrder kOrder, typename Block>
void WriteCells(Block& block, uint8_t* __restrict cells) {
  constexpr int kCellWidth = std::min(kWidth, 4);
#pragma GCC unroll 16
  for (int d = 0; d < kRegisterDepth; ++d) {
#pragma GCC unroll 12
    for (int w = 0; w < kWidth; ++w) {
      const int lane = w % kCellWidth;
      const int in_cell =
          kOrder == CellOrder::kDepthMajor ? d % 2 * kCellWidth + lane : 2 * lane + d % 2;
      cells[d / 2 * 2 * kWidth + 2 * (w - lane) + in_cell] = block.at(w, d);
    }
  }
}

template <int kWidth, typename Block>
void AddWidthSums(Block& block, int32_t* __restrict sums) {
  for (int w = 0; w < kWidth; ++w) {
    uint16_t sum = 0;
    for (int d = 0; d < kRegisterDepth; ++d) sum += block.at(w, d);
    sums[w] += sum;
  }
}

template <int kWidth, CellOrder kOrder, int kMax, bool kDepthContiguous>
void Pack(const SideView& source, const PackedBlock& packed) {
  std::fill_n(packed.width_sums, packed.l2_width, 0);
  Requantizer<kWidth, kDepthContiguous, kMax> requantizer(source.depth);
  for (int slice = 0; slice < source.depth; slice += packed.l1_depth) {
    const int slice_end = std::min(slice + packed.l1_depth, source.depth);
    for (int w = 0; w < source.width; w += kWidth) {
      uint8_t* cells = packed.RunAt(w, slice);
      for (int d = slice; d < slice_end; d += kRegisterDepth, cells += kWidth * kRegisterDepth) {
        RegisterBlock<kWidth, kDepthContiguous> block(source, w, d);
        if constexpr (kMax != kFullRange) requantizer.Apply(block);
        WriteCells<kWidth, kOrder>(block, cells);
        AddWidthSums<kWidth>(block, packed.width_sums + w);
      }
    }
  }
}

}  // namespace

template <int kWidth, CellOrder kOrder, int kMax>
void PackSideBlock(const SideView& source, const PackedBlock& block) {
  if (source.depth_contiguous) {
    Pack<kWidth, kOrder, kMax, true>(source, block);
  } else {
    Pack<kWidth, kOrder, kMax, false>(source, block);
  }
}

template void PackSideBlock<12, CellOrder::kDepthMajor, 255>(const SideView&, const PackedBlock&);
template void PackSideBlock<4, CellOrder::kDepthMajor, 255>(const SideView&, const PackedBlock&);
template void PackSideBlock<1, CellOrder::kDepthMajor, 255>(const SideView&, const PackedBlock&);
template void PackSideBlock<12, CellOrder::kWidthMajor, 127>(const SideView&, const PackedBlock&);
template void PackSideBlock<4, CellOrder::kWidthMajor, 31>(const SideView&, const PackedBlock&);
// A single column never requantises (see the driver), but its kernel serves any bit depth.
template void PackSideBlock<12, CellOrder::kDepthMajor, 127>(const SideView&, const PackedBlock&);
template void PackSideBlock<1, CellOrder::kDepthMajor, 31>(const SideView&, const PackedBlock&);

}  // namespace vennick
