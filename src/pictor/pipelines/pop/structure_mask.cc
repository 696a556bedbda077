#include "pictor/pipelines/pop/structure_mask.h"

#include "base/numeric.h"
#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/stage.h"
#include "pictor/pipelines/pop/gabor_bank.h"

namespace pictor::pipelines {
namespace {

constexpr int kMinOutputWidth = 4;
constexpr int kMinWorkingSide = 2;
constexpr float kResponsePerEnergy = 465000.0f;

constexpr FilterTaps kSmoothingBox = [] {
  FilterTaps box = {7, {}};
  for (int i = 0; i < 15; ++i) box.taps[i] = 1.0f / 15;
  return box;
}();

// Maps the coordinates along one axis of a resampled image into its source, corner to corner.
class CoordinateMap {
 public:
  struct Sample {
    uint8_t weight() const { return TruncateToByte(fraction * 255.0f); }

    int near;
    int far;
    float fraction;  // Towards `far`.
  };

  CoordinateMap(int source_size, int target_size)
      : source_(Interval::FromZero(source_size)),
        scale_(static_cast<float>(source_.last) /
               static_cast<float>(std::max(target_size, 2) - 1)) {}

  Sample operator()(int coordinate) const {
    const float position = static_cast<float>(coordinate) * scale_;
    const int64_t whole = base::SaturatingCast<int32_t>(position);
    return {source_.Clamp(whole), source_.Clamp(whole + 1), position - static_cast<float>(whole)};
  }

  Interval Footprint(Interval range) const {
    return {(*this)(range.first).near, (*this)(range.last).far};
  }

 private:
  Interval source_;
  float scale_;
};

enum class Axis { kX, kY };

// The names under which a separable filter's two passes are allocated, and so reported.
struct PassNames {
  const char* first;
  const char* second;
};

constexpr PassNames kBoxPasses = {"f219", "f223"};

// By wavelength as in the bank, axis and phase (even, odd).
constexpr PassNames kGaborPasses[3][2][2] = {
    {{{"f34", "even_h4"}, {"odd_h4_pass1", "odd_h4"}},
     {{"f67", "even_v4"}, {"odd_v4_pass1", "odd_v4"}}},
    {{{"f99", "f103"}, {"odd_h5_pass1", "odd_h5"}},
     {{"f132", "even_v5"}, {"odd_v5_pass1", "odd_v5"}}},
    {{{"f164", "even_h6"}, {"odd_h6_pass1", "odd_h6"}},
     {{"f197", "even_v6"}, {"odd_v6_pass1", "odd_v6"}}},
};

// The working grid. Its stages cover all its columns, and the rows that the output depends on.
class WorkingGrid {
 public:
  WorkingGrid(int width, int height)
      : columns_(Interval::FromZero(std::max(width, kMinWorkingSide))),
        rows_(Interval::FromZero(std::max(height, kMinWorkingSide))) {}

  int width() const { return columns_.extent(); }
  int height() const { return rows_.extent(); }

  Interval Around(Interval rows, int radius) const { return rows_.Clamp(rows.Padded(radius)); }

  // Allocates a stage and sets each of its pixels to value(x, y).
  template <class Value>
  int Make(const char* name, Interval rows, Stage<float>& stage, Value value) const {
    RETURN_IF_FAILED(stage.Allocate(name, {columns_, rows}));
    return Update(rows, stage, value);
  }

  template <class Value>
  int Update(Interval rows, View<float> stage, Value value) const {
    return ParallelFor(rows, [&](int y) {
      for (int x : columns_) stage(x, y) = value(x, y);
    });
  }

  // The function that samples the bytes pixel(x, y) of `source` bilinearly at a pixel of the grid.
  template <class Pixel>
  auto Resampler(const BufferArgument& source, Pixel pixel) const {
    const CoordinateMap horizontal(source.extent(0), width());
    const CoordinateMap vertical(source.extent(1), height());
    return [=](int x, int y) -> float {
      const CoordinateMap::Sample column = horizontal(x);
      const CoordinateMap::Sample row = vertical(y);
      const auto along_row = [&](int source_y) {
        return lerp8(pixel(column.near, source_y), pixel(column.far, source_y), column.weight());
      };
      return lerp8(along_row(row.near), along_row(row.far), row.weight());
    };
  }

  // Applies `first` along `axis`, then `second` along the other axis, repeating the grid's edges.
  int Filter(View<const float> in, Axis axis, const FilterTaps& first, const FilterTaps& second,
             const PassNames& names, Interval rows, Stage<float>& out) const {
    const bool rows_first = axis == Axis::kX;
    Stage<float> between;
    RETURN_IF_FAILED(Correlate(in, axis, first, rows_first ? Around(rows, second.radius) : rows,
                               names.first, between));
    return Correlate(between, rows_first ? Axis::kY : Axis::kX, second, rows, names.second, out);
  }

 private:
  // Adds the taps in ascending order, one tap to the whole row at a time.
  int Correlate(View<const float> in, Axis axis, const FilterTaps& filter, Interval rows,
                const char* name, Stage<float>& out) const {
    RETURN_IF_FAILED(out.Allocate(name, {columns_, rows}));
    return ParallelFor(rows, [&](int y) {
      float* sums = out.at(0, y);
      std::fill_n(sums, width(), 0.0f);
      for (int offset = -filter.radius; offset <= filter.radius; ++offset) {
        const float tap = filter.taps[offset + filter.radius];
        if (axis == Axis::kX) {
          AddShiftedRow(in.at(0, y), offset, tap, sums);
        } else {
          AddShiftedRow(in.at(0, rows_.Clamp(y + offset)), 0, tap, sums);
        }
      }
    });
  }

  void AddShiftedRow(const float* row, int shift, float tap, float* __restrict sums) const {
    const int count = width();
    const int inside_begin = std::clamp(-shift, 0, count);
    const int inside_end = std::clamp(count - shift, 0, count);
    for (int x = 0; x < inside_begin; ++x) sums[x] += tap * row[0];
    for (int x = inside_begin; x < inside_end; ++x) sums[x] += tap * row[x + shift];
    for (int x = inside_end; x < count; ++x) sums[x] += tap * row[count - 1];
  }

  Interval columns_;
  Interval rows_;
};

// The rows of the working grid that each step must cover.
struct WorkingRows {
  WorkingRows(const WorkingGrid& grid, int photo_height, Interval output_rows)
      : smoothed(CoordinateMap(grid.height(), photo_height).Footprint(output_rows)),
        response(grid.Around(smoothed, kSmoothingBox.radius)),
        gray(grid.Around(response, FilterTaps::kMaxRadius)) {}

  Interval smoothed;
  Interval response;
  Interval gray;
};

// The grey working image, from -1 to 1.
int MakeGray(const WorkingGrid& grid, const Input<uint8_t>& photo, Interval rows,
             Stage<float>& gray) {
  const auto downscaled = grid.Resampler(photo, [rgb = photo.view()](int x, int y) {
    return TruncateToByte((rgb(x, y, 0) * 0.212656f + rgb(x, y, 1) * 0.715158f) +
                          rgb(x, y, 2) * 0.0721856f);
  });
  return grid.Make("f19", rows, gray,
                   [&](int x, int y) { return downscaled(x, y) * (2 * kInverse255) - 1.0f; });
}

// The largest weighted energy over the wavelengths and both axes.
int MakeStrongestEnergy(const WorkingGrid& grid, View<const float> gray, Interval rows,
                        Stage<float>& strongest) {
  RETURN_IF_FAILED(grid.Make("gabor_response", rows, strongest, [](int, int) { return 0.0f; }));
  for (int wavelength = 0; wavelength < 3; ++wavelength) {
    const GaborScale& scale = kGaborBank[wavelength];
    for (Axis axis : {Axis::kX, Axis::kY}) {
      const PassNames(&names)[2] = kGaborPasses[wavelength][axis == Axis::kY];
      Stage<float> even;
      Stage<float> odd;
      RETURN_IF_FAILED(grid.Filter(gray, axis, scale.even, scale.envelope, names[0], rows, even));
      RETURN_IF_FAILED(grid.Filter(gray, axis, scale.odd, scale.envelope, names[1], rows, odd));
      RETURN_IF_FAILED(grid.Update(rows, strongest, [&](int x, int y) {
        const float energy = even(x, y) * even(x, y) + odd(x, y) * odd(x, y);
        return std::max(strongest(x, y), scale.weight * energy);
      }));
    }
  }
  return kSuccess;
}

// The mask on the working grid, from 0 to 255.
int MakeWorkingMask(const WorkingGrid& grid, const WorkingRows& rows, const Input<uint8_t>& photo,
                    const Input<uint8_t>& faces, Stage<float>& mask) {
  Stage<float> gray;
  Stage<float> response;
  RETURN_IF_FAILED(MakeGray(grid, photo, rows.gray, gray));
  RETURN_IF_FAILED(MakeStrongestEnergy(grid, gray, rows.response, response));
  const auto downscaled_face_mask = grid.Resampler(faces, faces.view());
  RETURN_IF_FAILED(grid.Update(rows.response, response, [&](int x, int y) {
    const float gabor_response = std::min(response(x, y) * kResponsePerEnergy, 255.0f);
    return std::max(gabor_response - downscaled_face_mask(x, y), 0.0f);
  }));
  RETURN_IF_FAILED(grid.Filter(response, Axis::kX, kSmoothingBox, kSmoothingBox, kBoxPasses,
                               rows.smoothed, mask));
  return grid.Update(rows.smoothed, mask,
                     [&](int x, int y) { return (mask(x, y) * mask(x, y)) * kInverse255; });
}

// Back to the photo's resolution: along rows in floats, truncated, then along columns in bytes.
int Enlarge(const WorkingGrid& grid, View<const float> mask, Interval rows,
            const BufferArgument& photo, const Output<uint8_t>& target) {
  const CoordinateMap horizontal(grid.width(), photo.extent(0));
  const CoordinateMap vertical(grid.height(), photo.extent(1));
  const Interval columns = target.range(0);
  Stage<uint8_t> wide;
  RETURN_IF_FAILED(wide.Allocate("f233", {columns, rows}));
  RETURN_IF_FAILED(ParallelFor(rows, [&](int y) {
    for (int x : columns) {
      const auto [near, far, fraction] = horizontal(x);
      wide(x, y) = TruncateToByte(fraction * mask(far, y) + (1.0f - fraction) * mask(near, y));
    }
  }));
  return ParallelFor(target.range(1), [&](int y) {
    const CoordinateMap::Sample row = vertical(y);
    const uint8_t weight = row.weight();
    const uint8_t* near = wide.at(columns.first, row.near);
    const uint8_t* far = wide.at(columns.first, row.far);
    uint8_t* out = target.view().at(columns.first, y);
    const int width = columns.extent();
    for (int i = 0; i < width; ++i) out[i] = lerp8(near[i], far[i], weight);
  });
}

}  // namespace

int structure_mask(buffer_t* face_mask, buffer_t* input, int mask_height, int mask_width,
                   buffer_t* f225) {
  Input<uint8_t> faces("face_mask", face_mask);
  Input<uint8_t> photo("input", input);
  Output<uint8_t> target("f225", f225);
  const WorkingGrid grid(mask_width, mask_height);
  const WorkingRows rows(grid, photo.extent(1), target.range(1));
  const auto all_columns = [](const BufferArgument& image) {
    return Interval::FromZero(std::max(image.extent(0), 1));
  };
  const auto rows_under = [&](const BufferArgument& image, Interval working_rows) {
    return CoordinateMap(image.extent(1), grid.height()).Footprint(working_rows);
  };
  faces.Needs({all_columns(faces), rows_under(faces, rows.response)}).DenseRows();
  photo.Needs({all_columns(photo), rows_under(photo, rows.gray), kThreeChannels}).DenseRows();
  target.Needs({target.range(0).WidenedTo(kMinOutputWidth), target.range(1)}).DenseRows();

  return RunPipeline({&faces, &photo, &target}, [&]() -> int {
    if (target.extent(1) <= 0) return kSuccess;
    Stage<float> mask;
    RETURN_IF_FAILED(MakeWorkingMask(grid, rows, photo, faces, mask));
    return Enlarge(grid, mask, rows.smoothed, photo, target);
  });
}

}  // namespace pictor::pipelines
