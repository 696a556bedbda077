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
  CoordinateMap(int source_size, int target_size)
      : source_(Interval::FromZero(source_size)),
        scale_(static_cast<float>(source_.last) /
               static_cast<float>(std::max(target_size, 2) - 1)) {}

  float Position(int coordinate) const { return static_cast<float>(coordinate) * scale_; }
  static int Whole(float position) { return base::SaturatingCast<int32_t>(position); }

  // The source coordinates that the targets `range` blend; the last may lie one past the source,
  // where whoever stores it repeats the source's edge.
  Interval Reach(Interval range) const {
    return {Whole(Position(range.first)), int64_t{Whole(Position(range.last))} + 1};
  }

  const Interval& source() const { return source_; }

 private:
  Interval source_;
  float scale_;
};

uint8_t WeightOf(float fraction) { return TruncateToByte(fraction * 255.0f); }

// A map along x as two arrays: the source column at or before each target column, and how far
// the target lies towards the next one.
struct ColumnMap {
  // The positions are worked out first, as a stage of their own, and freed once split.
  int Make(const char* positions_name, const char* index_name, const char* fraction_name,
           const CoordinateMap& map, Interval columns) {
    Stage<float> positions;
    RETURN_IF_FAILED(positions.Allocate(positions_name, {columns}));
    for (int x : columns) positions(x) = map.Position(x);
    RETURN_IF_FAILED(index.Allocate(index_name, {columns}));
    RETURN_IF_FAILED(fraction.Allocate(fraction_name, {columns}));
    for (int x : columns) {
      index(x) = CoordinateMap::Whole(positions(x));
      fraction(x) = positions(x) - static_cast<float>(index(x));
    }
    return kSuccess;
  }

  void Release() {
    index.Release();
    fraction.Release();
  }

  Stage<int32_t> index;
  Stage<float> fraction;
};

// The stages of one filter modulated along x: a pass along x, its transpose, a pass along y in the
// transposed layout and the transpose back.
struct AlongXNames {
  const char* pass1;
  const char* pass1_t;
  const char* pass2_t;
  const char* result;
};

// The stages of one filter modulated along y: a pass along y of the transposed grey image, the
// transpose back and a pass along x.
struct AlongYNames {
  const char* pass1_t;
  const char* pass1;
  const char* result;
};

struct WavelengthNames {
  AlongXNames even_h, odd_h;
  const char* energy_h;
  AlongYNames even_v, odd_v;
  const char* energy_v;
};

// By wavelength as in the bank.
constexpr WavelengthNames kGaborStages[3] = {
    {{"f34", "f35", "even_h4_pass2_t", "even_h4"},
     {"odd_h4_pass1", "odd_h4_pass1_t", "odd_h4_pass2_t", "odd_h4"},
     "energy_h4",
     {"f66", "f67", "even_v4"},
     {"odd_v4_pass1_t", "odd_v4_pass1", "odd_v4"},
     "energy_v4"},
    {{"f99", "f100", "f102", "f103"},
     {"odd_h5_pass1", "odd_h5_pass1_t", "odd_h5_pass2_t", "odd_h5"},
     "energy_h5",
     {"f131", "f132", "even_v5"},
     {"odd_v5_pass1_t", "odd_v5_pass1", "odd_v5"},
     "energy_v5"},
    {{"f164", "f165", "even_h6_pass2_t", "even_h6"},
     {"odd_h6_pass1", "odd_h6_pass1_t", "odd_h6_pass2_t", "odd_h6"},
     "energy_h6",
     {"f196", "f197", "even_v6"},
     {"odd_v6_pass1_t", "odd_v6_pass1", "odd_v6"},
     "energy_v6"},
};

// The order in which the wavelengths are filtered, as indices into the bank: 5, 6, then 4.
constexpr int kWavelengthOrder[3] = {1, 2, 0};

// sums[i] += tap * line(clamp(first + i + shift, 0, length - 1)) for i = 0 .. count - 1, where
// line(j) is at line[j - line_first].
void AddShiftedLine(const float* line, int line_first, int length, int first, int count, int shift,
                    float tap, float* __restrict sums) {
  const int64_t start = int64_t{first} + shift;
  const int inside_begin = static_cast<int>(std::clamp<int64_t>(-start, 0, count));
  const int inside_end = static_cast<int>(std::clamp<int64_t>(length - start, 0, count));
  const int64_t offset = start - line_first;
  for (int i = 0; i < inside_begin; ++i) sums[i] += tap * line[-line_first];
  for (int i = inside_begin; i < inside_end; ++i) sums[i] += tap * line[offset + i];
  for (int i = inside_end; i < count; ++i) sums[i] += tap * line[length - 1 - line_first];
}

// The working grid. A stage in the normal layout holds all its columns over some of its rows; one
// in the transposed layout holds T(y, x) = S(x, y), one storage row for each working column, so
// that passes along y read along rows too.
class WorkingGrid {
 public:
  WorkingGrid(int width, int height)
      : columns_(Interval::FromZero(std::max(width, kMinWorkingSide))),
        rows_(Interval::FromZero(std::max(height, kMinWorkingSide))) {}

  int width() const { return columns_.extent(); }
  int height() const { return rows_.extent(); }
  Interval columns() const { return columns_; }

  Interval Around(Interval rows, int radius) const { return rows_.Clamp(rows.Padded(radius)); }

  // Allocates a stage in the normal layout and sets each of its pixels to value(x, y), a task for
  // each row.
  template <class T, class Value>
  int Make(const char* name, Interval rows, Stage<T>& stage, Value value) const {
    RETURN_IF_FAILED(stage.Allocate(name, {columns_, rows}));
    return ParallelFor(rows, [&](int y) {
      for (int x : columns_) stage(x, y) = value(x, y);
    });
  }

  // Correlates each row with `taps`, repeating the grid's edges; the taps are added in ascending
  // order, each product rounded on its own.
  int PassAlongX(View<const float> in, const FilterTaps& taps, Interval rows, const char* name,
                 Stage<float>& out) const {
    RETURN_IF_FAILED(out.Allocate(name, {columns_, rows}));
    return ParallelFor(rows, [&](int y) {
      float* sums = out.at(0, y);
      std::fill_n(sums, width(), 0.0f);
      for (int offset = -taps.radius; offset <= taps.radius; ++offset) {
        AddShiftedLine(in.at(0, y), 0, width(), 0, width(), offset, taps.taps[offset + taps.radius],
                       sums);
      }
    });
  }

  // The same along y, from a stage in the transposed layout over `in_rows` into one over `rows`.
  int PassAlongY(View<const float> in, Interval in_rows, const FilterTaps& taps, Interval rows,
                 const char* name, Stage<float>& out) const {
    RETURN_IF_FAILED(out.Allocate(name, {rows, columns_}));
    return ParallelFor(columns_, [&](int x) {
      float* sums = out.at(rows.first, x);
      std::fill_n(sums, rows.extent(), 0.0f);
      for (int offset = -taps.radius; offset <= taps.radius; ++offset) {
        AddShiftedLine(in.at(in_rows.first, x), in_rows.first, height(), rows.first, rows.extent(),
                       offset, taps.taps[offset + taps.radius], sums);
      }
    });
  }

  int Transpose(View<const float> in, Interval rows, const char* name, Stage<float>& out) const {
    RETURN_IF_FAILED(out.Allocate(name, {rows, columns_}));
    return ParallelFor(columns_, [&](int x) {
      for (int y : rows) out(y, x) = in(x, y);
    });
  }

  int TransposeBack(View<const float> in, Interval rows, const char* name,
                    Stage<float>& out) const {
    return Make(name, rows, out, [&](int x, int y) { return in(y, x); });
  }

 private:
  Interval columns_;
  Interval rows_;
};

// The rows of the working grid, and of the images resampled to and from it, that each step covers.
struct WorkingRows {
  WorkingRows(const WorkingGrid& grid, const BufferArgument& faces, const BufferArgument& photo,
              Interval output_rows)
      : enlarged(CoordinateMap(grid.height(), photo.extent(1)).Reach(output_rows)),
        smoothed(Interval::FromZero(grid.height()).Clamp(enlarged)),
        response(grid.Around(smoothed, kSmoothingBox.radius)),
        gray(grid.Around(response, FilterTaps::kMaxRadius)),
        faces_rows(CoordinateMap(faces.extent(1), grid.height()).Reach(response)),
        photo_rows(CoordinateMap(photo.extent(1), grid.height()).Reach(gray)) {}

  Interval enlarged;  // Of the mask at the working height and the output's width.
  Interval smoothed;
  Interval response;
  Interval gray;
  Interval faces_rows;  // Of the face mask at the working width.
  Interval photo_rows;  // Of the grey photo at the working width.
};

// Resamples the rows `rows` of a source to the grid's width. row_pixel(row) gives the function that
// returns the byte at a column of that row of the source, which this clamps into it.
template <class RowPixel>
int ShrinkRows(const WorkingGrid& grid, const ColumnMap& map, const Interval& source_columns,
               const Interval& source_rows, Interval rows, const char* name, Stage<uint8_t>& out,
               RowPixel row_pixel) {
  RETURN_IF_FAILED(out.Allocate(name, {grid.columns(), rows}));
  return ParallelFor(rows, [&](int y) {
    const auto pixel = row_pixel(source_rows.Clamp(y));
    const int32_t* index = map.index.at(0);
    const float* fraction = map.fraction.at(0);
    uint8_t* shrunk = out.at(0, y);
    for (int x = 0; x < grid.width(); ++x) {
      shrunk[x] = lerp8(pixel(source_columns.Clamp(index[x])),
                        pixel(source_columns.Clamp(int64_t{index[x]} + 1)), WeightOf(fraction[x]));
    }
  });
}

// Blends each row of a byte image of `rows` rows from the two rows of `source` that `map` names.
template <class Store>
void BlendRows(const CoordinateMap& map, Interval rows, Interval columns,
               View<const uint8_t> source, Store store) {
  for (int y : rows) {
    const float position = map.Position(y);
    const int row = CoordinateMap::Whole(position);
    const uint8_t weight = WeightOf(position - static_cast<float>(row));
    const uint8_t* near = source.at(columns.first, row);
    const uint8_t* far = source.at(columns.first, int64_t{row} + 1);
    uint8_t* out = store(y);
    for (int i = 0; i < columns.extent(); ++i) out[i] = lerp8(near[i], far[i], weight);
  }
}

// The face mask on the grid's rows `rows`, from 0 to 255.
int MakeDownscaledFaceMask(const WorkingGrid& grid, const WorkingRows& rows,
                           const Input<uint8_t>& faces, Stage<uint8_t>& downscaled) {
  Stage<uint8_t> wide;
  {
    ColumnMap map;
    const CoordinateMap columns(faces.extent(0), grid.width());
    RETURN_IF_FAILED(
        map.Make("f11", "face_mask_x_index", "face_mask_x_fraction", columns, grid.columns()));
    const CoordinateMap vertical(faces.extent(1), grid.height());
    RETURN_IF_FAILED(ShrinkRows(
        grid, map, columns.source(), vertical.source(), rows.faces_rows, "f17", wide,
        [&](int row) { return [line = faces.view().at(0, row)](int x) { return line[x]; }; }));
    map.Release();
  }
  // On the calling thread: a row at a time, over as few rows as the response needs.
  RETURN_IF_FAILED(downscaled.Allocate("downscaled_face_mask", {grid.columns(), rows.response}));
  BlendRows(CoordinateMap(faces.extent(1), grid.height()), rows.response, grid.columns(), wide,
            [&](int y) { return downscaled.at(0, y); });
  return kSuccess;
}

// The grey working image, from -1 to 1.
int MakeGray(const WorkingGrid& grid, const WorkingRows& rows, const Input<uint8_t>& photo,
             Stage<float>& gray) {
  Stage<uint8_t> downscaled;
  {
    Stage<uint8_t> wide;
    {
      ColumnMap map;
      const CoordinateMap columns(photo.extent(0), grid.width());
      RETURN_IF_FAILED(
          map.Make("f2", "input_x_index", "input_x_fraction", columns, grid.columns()));
      const CoordinateMap vertical(photo.extent(1), grid.height());
      const View<const uint8_t> rgb = photo.view();
      RETURN_IF_FAILED(ShrinkRows(grid, map, columns.source(), vertical.source(), rows.photo_rows,
                                  "f8", wide, [&](int row) {
                                    return [red = rgb.at(0, row, 0), green = rgb.at(0, row, 1),
                                            blue = rgb.at(0, row, 2)](int x) {
                                      return TruncateToByte(
                                          (red[x] * 0.212656f + green[x] * 0.715158f) +
                                          blue[x] * 0.0721856f);
                                    };
                                  }));
      map.Release();
    }
    const CoordinateMap vertical(photo.extent(1), grid.height());
    RETURN_IF_FAILED(downscaled.Allocate("downscaled", {grid.columns(), rows.gray}));
    RETURN_IF_FAILED(ParallelFor(rows.gray, [&](int y) {
      BlendRows(vertical, {y, y}, grid.columns(), wide, [&](int) { return downscaled.at(0, y); });
    }));
  }
  return grid.Make("f19", rows.gray, gray,
                   [&](int x, int y) { return downscaled(x, y) * (2 * kInverse255) - 1.0f; });
}

// A filter modulated along x, from the grey image; `gray` is released once its pass along x is
// done when `last_reader` is set.
int FilterAlongX(const WorkingGrid& grid, Stage<float>& gray, bool last_reader,
                 const FilterTaps& modulated, const FilterTaps& envelope, const AlongXNames& names,
                 Interval rows, Stage<float>& result) {
  const Interval padded = grid.Around(rows, envelope.radius);
  Stage<float> pass1;
  RETURN_IF_FAILED(grid.PassAlongX(gray, modulated, padded, names.pass1, pass1));
  if (last_reader) gray.Release();
  Stage<float> pass1_t;
  RETURN_IF_FAILED(grid.Transpose(pass1, padded, names.pass1_t, pass1_t));
  pass1.Release();
  Stage<float> pass2_t;
  RETURN_IF_FAILED(grid.PassAlongY(pass1_t, padded, envelope, rows, names.pass2_t, pass2_t));
  pass1_t.Release();
  return grid.TransposeBack(pass2_t, rows, names.result, result);
}

// A filter modulated along y, from the transposed grey image over `gray_rows`.
int FilterAlongY(const WorkingGrid& grid, Stage<float>& gray_t, Interval gray_rows,
                 bool last_reader, const FilterTaps& modulated, const FilterTaps& envelope,
                 const AlongYNames& names, Interval rows, Stage<float>& result) {
  Stage<float> pass1_t;
  RETURN_IF_FAILED(grid.PassAlongY(gray_t, gray_rows, modulated, rows, names.pass1_t, pass1_t));
  if (last_reader) gray_t.Release();
  Stage<float> pass1;
  RETURN_IF_FAILED(grid.TransposeBack(pass1_t, rows, names.pass1, pass1));
  pass1_t.Release();
  return grid.PassAlongX(pass1, envelope, rows, names.result, result);
}

int MakeEnergy(const WorkingGrid& grid, Interval rows, const char* name, Stage<float>& even,
               Stage<float>& odd, Stage<float>& energy) {
  RETURN_IF_FAILED(grid.Make(name, rows, energy, [&](int x, int y) {
    return even(x, y) * even(x, y) + odd(x, y) * odd(x, y);
  }));
  even.Release();
  odd.Release();
  return kSuccess;
}

// The largest weighted energy over the wavelengths and both axes, scaled, at most 255.
int MakeGaborResponse(const WorkingGrid& grid, const WorkingRows& rows, Stage<float>& gray,
                      Stage<float>& response) {
  // By wavelength as in the bank, along x and along y; allocated in the order of filtering.
  Stage<float> energies[3][2];
  Stage<float> gray_t;
  for (int wavelength : kWavelengthOrder) {
    const GaborScale& scale = kGaborBank[wavelength];
    const WavelengthNames& names = kGaborStages[wavelength];
    const bool last = wavelength == kWavelengthOrder[2];
    Stage<float> even;
    Stage<float> odd;
    RETURN_IF_FAILED(FilterAlongX(grid, gray, false, scale.even, scale.envelope, names.even_h,
                                  rows.response, even));
    RETURN_IF_FAILED(
        FilterAlongX(grid, gray, last, scale.odd, scale.envelope, names.odd_h, rows.response, odd));
    RETURN_IF_FAILED(
        MakeEnergy(grid, rows.response, names.energy_h, even, odd, energies[wavelength][0]));
    if (gray_t.data() == nullptr) {
      RETURN_IF_FAILED(grid.Transpose(gray, rows.gray, "f20", gray_t));
    }
    RETURN_IF_FAILED(FilterAlongY(grid, gray_t, rows.gray, false, scale.even, scale.envelope,
                                  names.even_v, rows.response, even));
    RETURN_IF_FAILED(FilterAlongY(grid, gray_t, rows.gray, last, scale.odd, scale.envelope,
                                  names.odd_v, rows.response, odd));
    RETURN_IF_FAILED(
        MakeEnergy(grid, rows.response, names.energy_v, even, odd, energies[wavelength][1]));
  }
  const auto weighted = [&](int wavelength, int x, int y) {
    return kGaborBank[wavelength].weight *
           std::max(energies[wavelength][0](x, y), energies[wavelength][1](x, y));
  };
  RETURN_IF_FAILED(grid.Make("gabor_response", rows.response, response, [&](int x, int y) {
    const float strongest =
        std::max(std::max(weighted(0, x, y), weighted(1, x, y)), weighted(2, x, y));
    return std::min(strongest * kResponsePerEnergy, 255.0f);
  }));
  for (int wavelength : kWavelengthOrder) {
    for (Stage<float>& energy : energies[wavelength]) energy.Release();
  }
  return kSuccess;
}

// The mask on the working grid, from 0 to 255.
int MakeWorkingMask(const WorkingGrid& grid, const WorkingRows& rows, const Input<uint8_t>& photo,
                    const Input<uint8_t>& faces, Stage<float>& mask) {
  Stage<float> without_faces;
  {
    Stage<uint8_t> downscaled_faces;
    RETURN_IF_FAILED(MakeDownscaledFaceMask(grid, rows, faces, downscaled_faces));
    Stage<float> gray;
    RETURN_IF_FAILED(MakeGray(grid, rows, photo, gray));
    Stage<float> response;
    RETURN_IF_FAILED(MakeGaborResponse(grid, rows, gray, response));
    // On the calling thread.
    RETURN_IF_FAILED(
        without_faces.Allocate("gabor_response_without_faces", {grid.columns(), rows.response}));
    for (int y : rows.response) {
      for (int x : grid.columns()) {
        const float face = downscaled_faces(x, y);
        without_faces(x, y) = face > response(x, y) ? 0.0f : response(x, y) - face;
      }
    }
    downscaled_faces.Release();
    response.Release();
  }
  Stage<float> smoothed;
  {
    Stage<float> along_x;
    RETURN_IF_FAILED(grid.PassAlongX(without_faces, kSmoothingBox, rows.response, "f219", along_x));
    without_faces.Release();
    Stage<float> along_x_t;
    RETURN_IF_FAILED(grid.Transpose(along_x, rows.response, "f220", along_x_t));
    along_x.Release();
    Stage<float> both_t;
    RETURN_IF_FAILED(
        grid.PassAlongY(along_x_t, rows.response, kSmoothingBox, rows.smoothed, "f222", both_t));
    along_x_t.Release();
    RETURN_IF_FAILED(grid.TransposeBack(both_t, rows.smoothed, "f223", smoothed));
  }
  return grid.Make("f224", rows.smoothed, mask,
                   [&](int x, int y) { return (smoothed(x, y) * smoothed(x, y)) * kInverse255; });
}

// Back to the photo's resolution: along rows in floats, truncated, then along columns in bytes.
int Enlarge(const WorkingGrid& grid, const WorkingRows& rows, Stage<float>& mask,
            const BufferArgument& photo, const Output<uint8_t>& target) {
  const Interval columns = target.range(0);
  Stage<uint8_t> wide;
  {
    ColumnMap map;
    RETURN_IF_FAILED(map.Make("f227", "output_x_index", "output_x_fraction",
                              CoordinateMap(grid.width(), photo.extent(0)), columns));
    RETURN_IF_FAILED(wide.Allocate("f233", {columns, rows.enlarged}));
    const Interval mask_columns = grid.columns();
    const Interval mask_rows = Interval::FromZero(grid.height());
    RETURN_IF_FAILED(ParallelFor(rows.enlarged, [&](int y) {
      const float* line = mask.at(0, mask_rows.Clamp(y));
      const int32_t* index = map.index.at(columns.first);
      const float* fraction = map.fraction.at(columns.first);
      uint8_t* out = wide.at(columns.first, y);
      for (int i = 0; i < columns.extent(); ++i) {
        const float near = line[mask_columns.Clamp(index[i])];
        const float far = line[mask_columns.Clamp(int64_t{index[i]} + 1)];
        // Within the photo this never leaves 0 ... 255; to its left, where the blend extrapolates,
        // it is held there.
        out[i] = TruncateToByte(fraction[i] * far + (1.0f - fraction[i]) * near);
      }
    }));
    mask.Release();
    map.Release();
  }
  const CoordinateMap vertical(grid.height(), photo.extent(1));
  return ParallelFor(target.range(1), [&](int y) {
    BlendRows(vertical, {y, y}, columns, wide,
              [&](int) { return target.view().at(columns.first, y); });
  });
}

}  // namespace

int structure_mask(buffer_t* face_mask, buffer_t* input, int mask_height, int mask_width,
                   buffer_t* f225) {
  Input<uint8_t> faces("face_mask", face_mask);
  Input<uint8_t> photo("input", input);
  Output<uint8_t> target("f225", f225);
  const WorkingGrid grid(mask_width, mask_height);
  const WorkingRows rows(grid, faces, photo, target.range(1));
  const auto all_columns = [](const BufferArgument& image) {
    return Interval::FromZero(std::max(image.extent(0), 1));
  };
  const auto clamped = [](const BufferArgument& image, Interval image_rows) {
    return Interval::FromZero(image.extent(1)).Clamp(image_rows);
  };
  faces.Needs({all_columns(faces), clamped(faces, rows.faces_rows)}).DenseRows();
  photo.Needs({all_columns(photo), clamped(photo, rows.photo_rows), kThreeChannels}).DenseRows();
  target.Needs({target.range(0).WidenedTo(kMinOutputWidth), target.range(1)}).DenseRows();

  // The Gabor and box tables are constants of this file, not arguments: there is no descriptor of
  // theirs to check, where a check could never fail anyway.
  return RunPipeline({&faces, &photo, &target}, [&]() -> int {
    // An output of no rows under a working grid taller than the photo maps back to working rows
    // that cross, over which no stage can be sized; nothing would read them, so none is made.
    if (rows.enlarged.extent() < 0) return kSuccess;
    Stage<float> mask;
    RETURN_IF_FAILED(MakeWorkingMask(grid, rows, photo, faces, mask));
    return Enlarge(grid, rows, mask, photo, target);
  });
}

}  // namespace pictor::pipelines
