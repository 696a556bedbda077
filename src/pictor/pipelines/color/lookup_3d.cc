#include "pictor/pipelines/color/lookup_3d.h"

#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/planar_rows.h"
#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {
namespace {

constexpr Interval kCells = Interval::FromZero(kColorTableSide);
constexpr int kTableMinWidth = 8;

// A colour table with each cell's three channels packed into one word, far enough apart that one
// multiplication weighs all three: an interpolated channel needs 8 + 3 * 4 bits.
class ColorCube {
 public:
  // Cell (r, g, b) is table(r, g + rows_per_blue * b).
  ColorCube(View<const uint8_t> table, int rows_per_blue) {
    uint64_t* cell = cells_;
    for (int b : kCells) {
      for (int g : kCells) {
        for (int r : kCells) {
          const auto channel = [&](int c) {
            return uint64_t{table(r, g + rows_per_blue * b, c)} << (c * kChannelBits);
          };
          *cell++ = channel(0) | channel(1) | channel(2);
        }
      }
    }
  }

  int Apply(View<const uint8_t> source, const Output<uint8_t>& target) const {
    const Interval columns = target.range(0);
    return ParallelFor(target.range(1), [&](int y) {
      const auto [red, green, blue] = PlanarRows(source, columns.first, y);
      const auto out = PlanarRows(target.view(), columns.first, y);
      const int width = columns.extent();
      for (int i = 0; i < width; ++i) {
        const uint64_t sums = Interpolate(red[i], green[i], blue[i]) >> (3 * kFractionBits);
        out[0][i] = static_cast<uint8_t>(sums);
        out[1][i] = static_cast<uint8_t>(sums >> kChannelBits);
        out[2][i] = static_cast<uint8_t>(sums >> (2 * kChannelBits));
      }
    });
  }

 private:
  static constexpr int kFractionBits = 4;
  static constexpr int kChannelBits = 20;

  // (16 - f) * low + f * high in every channel, for the fraction f of `level`. Borrows between the
  // channels of the difference cancel in the sum.
  static uint64_t Mix(uint64_t low, uint64_t high, uint8_t level) {
    return (low << kFractionBits) + (high - low) * (level & ((1 << kFractionBits) - 1));
  }

  uint64_t Interpolate(uint8_t red, uint8_t green, uint8_t blue) const {
    const auto along_red = [&](const uint64_t* cell) { return Mix(cell[0], cell[1], red); };
    const auto along_green = [&](const uint64_t* cell) {
      return Mix(along_red(cell), along_red(cell + kColorTableSide), green);
    };
    const uint64_t* corner = cells_ + (red >> kFractionBits) +
                             (green >> kFractionBits) * kColorTableSide +
                             (blue >> kFractionBits) * kColorTableRows;
    return Mix(along_green(corner), along_green(corner + kColorTableRows), blue);
  }

  uint64_t cells_[kColorTableSide * kColorTableRows];
};

// What a cell holds in the table that has no effect.
uint8_t NeutralValue(std::array<int, 3> cell, int side, bool is_grayscale, int channel) {
  const auto level = [&](int c) { return static_cast<float>(cell[c]) / (side - 1); };
  const float value =
      is_grayscale ? (level(0) * 0.3f + level(1) * 0.59f) + level(2) * 0.11f : level(channel);
  return TruncateToByte(value * 255.0f + 0.5f);
}

int MixLookTables(View<const uint8_t> look, int side, Interval rows, float strength,
                  bool is_grayscale, View<uint8_t> mixed) {
  const bool below_first_look = strength < 0.5f;
  const uint8_t weight =
      TruncateToByte((below_first_look ? 2.0f * strength : 2.0f * strength - 1.0f) * 255.0f);
  return ParallelFor(rows, [&](int row) {
    for (int c : kThreeChannels) {
      for (int r : kCells) {
        const uint8_t first = look(r, row, c);
        mixed(r, row, c) =
            below_first_look
                ? lerp8(NeutralValue({r, row % side, row / side}, side, is_grayscale, c), first,
                        weight)
                : lerp8(first, look(r + side, row, c), weight);
      }
    }
  });
}

}  // namespace

int apply_3d_lookup_planar(buffer_t* input_image, buffer_t* lut, buffer_t* result) {
  Input<uint8_t> source("input_image", input_image);
  Input<uint8_t> table("lut", lut);
  Output<uint8_t> target("result", result);
  const Interval columns = Interval::FromZero(target.extent(0)).WidenedTo(kTableMinWidth);
  const Interval rows = Interval::FromZero(target.extent(1));
  const Interval table_rows = Interval::FromZero(kColorTableRows);
  source.Needs({columns, rows, kThreeChannels}).DenseRows().FixMin(0, 0).FixMin(1, 0);
  source.FixRange(2, kThreeChannels);
  table.Needs({kCells, table_rows, kThreeChannels}).FixStride(0, 3).FixStride(2, 1);
  table.FixRange(0, kCells).FixRange(1, table_rows).FixRange(2, kThreeChannels);
  target.Needs({columns, rows, kThreeChannels}).DenseRows().FixMin(0, 0);
  target.FixRange(2, kThreeChannels);

  return RunPipeline({&source, &table, &target}, [&] {
    return ColorCube(table.view(), kColorTableSide).Apply(source.view(), target);
  });
}

int apply_two_3d_lookup_planar(buffer_t* input_image, buffer_t* lut, float strength,
                               bool is_grayscale, buffer_t* result) {
  Input<uint8_t> source("input_image", input_image);
  Input<uint8_t> look("lut", lut);
  Output<uint8_t> target("result", result);
  const int side = look.extent(0) >> 1;
  const Interval columns = target.range(0);
  const Interval table_rows(0, kCells.last + int64_t{side} * kCells.last);
  source.Needs({columns, target.range(1), kThreeChannels}).DenseRows().FixRange(2, kThreeChannels);
  look.Needs({{0, side + kCells.last}, table_rows, kThreeChannels}).FixStride(0, 3);
  target.Needs({columns, target.range(1), kThreeChannels}).DenseRows().FixRange(2, kThreeChannels);

  return RunPipeline({&source, &look, &target}, {{"strength", strength, 0.0f, 1.0f}}, [&] {
    Stage<uint8_t> mixed;
    RETURN_IF_FAILED(mixed.Allocate("interpolated_lookup", {kCells, table_rows, kThreeChannels}));
    RETURN_IF_FAILED(MixLookTables(look.view(), side, table_rows, strength, is_grayscale, mixed));
    return ColorCube(mixed, side).Apply(source.view(), target);
  });
}

}  // namespace pictor::pipelines
