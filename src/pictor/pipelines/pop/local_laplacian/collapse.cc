#include "pictor/pipelines/pop/local_laplacian/collapse.h"

#include <array>

namespace pictor::pipelines {
namespace {

constexpr std::array<uint8_t, 256> kIdentity = [] {
  std::array<uint8_t, 256> bytes = {};
  for (int value : kByteValues) bytes[value] = value;
  return bytes;
}();
static_assert(kPyramidRunLength <= kIdentity.size());

// What a run's pixels read of the coarse level of one of their two remapped pyramids. Which pyramid
// that is differs from pixel to pixel, so the bytes are gathered first and the arithmetic then runs
// in vectors.
struct CoarseTaps {
  uint8_t near_column[2][kPyramidRunLength];  // In the near row and in the far row.
  uint8_t far_column[2][kPyramidRunLength];
};

// Fine less upsampled coarse, for each pixel of the run.
void Detail(const uint8_t* __restrict fine, const CoarseTaps& coarse, int count,
            int16_t* __restrict detail) {
  for (int i = 0; i < count; ++i) {
    detail[i] = fine[i] - BlendTaps(BlendTaps(coarse.near_column[0][i], coarse.near_column[1][i]),
                                    BlendTaps(coarse.far_column[0][i], coarse.far_column[1][i]));
  }
}

void AddInterpolatedDetail(const uint8_t* __restrict base, const int16_t* __restrict lower,
                           const int16_t* __restrict upper, const uint16_t* __restrict weights,
                           int count, uint8_t* __restrict out) {
  for (int i = 0; i < count; ++i) {
    out[i] = SaturateToByte(base[i] + signed_lerp16(lower[i], upper[i], weights[i]));
  }
}

void AddRemappedDetailToRun(const OutputLevel& level, const RemappingCurves& curves,
                            const RemappedLevel& fine, const RemappedLevel& coarse,
                            View<const uint8_t> coarse_output, Interval run, int y) {
  const int count = run.extent();
  const Interval footprint = UpsampleFootprint(run);
  uint8_t scratch[4][kPyramidRunLength];
  const uint8_t* guide = level.guide.Read(run, y, scratch[0]);
  const RemappedLevel::Run fine_row = fine.Read(run, y, scratch[1]);
  const RemappedLevel::Run near_row = coarse.Read(footprint, NearTap(y), scratch[2]);
  const RemappedLevel::Run far_row = coarse.Read(footprint, FarTap(y), scratch[3]);

  // Below the remapping level the fine pixels are the same in every pyramid.
  const bool fine_is_shared = fine.IsUnchanged();
  uint8_t fine_pixels[2][kPyramidRunLength];
  CoarseTaps lower;
  CoarseTaps upper;
  uint16_t weights[kPyramidRunLength];
  for (int i = 0; i < count; ++i) {
    const LevelPosition position = curves.level_position(guide[i]);
    const int near = NearTap(run.first + i) - footprint.first;
    const int far = FarTap(run.first + i) - footprint.first;
    // Both curves read the same places of their rows. Every byte is loaded before any is stored,
    // since a byte store could otherwise change what the next load reads.
    const std::array<uint8_t, 4> places = {near_row.index[near], far_row.index[near],
                                           near_row.index[far], far_row.index[far]};
    const std::array<const uint8_t*, 2> rows = {
        near_row.table + position.lower * near_row.curve_stride,
        far_row.table + position.lower * far_row.curve_stride};
    const auto read = [&](int curve, int tap) {
      return rows[tap & 1][curve * near_row.curve_stride + places[tap]];
    };
    const std::array<uint8_t, 8> taps = {read(0, 0), read(0, 1), read(0, 2), read(0, 3),
                                         read(1, 0), read(1, 1), read(1, 2), read(1, 3)};
    lower.near_column[0][i] = taps[0];
    lower.near_column[1][i] = taps[1];
    lower.far_column[0][i] = taps[2];
    lower.far_column[1][i] = taps[3];
    upper.near_column[0][i] = taps[4];
    upper.near_column[1][i] = taps[5];
    upper.far_column[0][i] = taps[6];
    upper.far_column[1][i] = taps[7];
    if (!fine_is_shared) {
      fine_pixels[0][i] = fine_row(i, position.lower);
      fine_pixels[1][i] = fine_row(i, position.lower + 1);
    }
    weights[i] = position.weight16;
  }

  int16_t lower_detail[kPyramidRunLength];
  int16_t upper_detail[kPyramidRunLength];
  Detail(fine_is_shared ? fine_row.index : fine_pixels[0], lower, count, lower_detail);
  Detail(fine_is_shared ? fine_row.index : fine_pixels[1], upper, count, upper_detail);
  const UpsampledRun base(coarse_output, run, y);
  AddInterpolatedDetail(base.data(), lower_detail, upper_detail, weights, count,
                        level.pixels.at(run.first, y));
}

}  // namespace

RemappedLevel RemappedLevel::FromPlanes(View<const uint8_t> planes) {
  return {{planes}, nullptr, planes.stride(2)};
}

RemappedLevel RemappedLevel::ThroughCurves(const PyramidLevel& input, View<const uint8_t> lookup) {
  return {input, lookup.at(0, 0), lookup.stride(1)};
}

RemappedLevel RemappedLevel::Unchanged(const PyramidLevel& input) {
  return {input, kIdentity.data(), 0};
}

bool RemappedLevel::IsUnchanged() const { return curves_ == kIdentity.data(); }

RemappedLevel::Run RemappedLevel::Read(Interval run, int y, uint8_t* scratch) const {
  if (curves_ == nullptr) return {source_.pixels.at(run.first, y), curve_stride_, kIdentity.data()};
  return {curves_, curve_stride_, source_.Read(run, y, scratch)};
}

int InterpolateTopLevel(const OutputLevel& level, const RemappingCurves& curves,
                        const RemappedLevel& remapped) {
  return ParallelRuns(level.columns, level.rows, [&](Interval run, int y) {
    uint8_t scratch[2][kPyramidRunLength];
    const uint8_t* guide = level.guide.Read(run, y, scratch[0]);
    const RemappedLevel::Run row = remapped.Read(run, y, scratch[1]);
    uint8_t* out = level.pixels.at(run.first, y);
    for (int i = 0; i < run.extent(); ++i) {
      const LevelPosition& position = curves.level_position(guide[i]);
      out[i] = lerp8(row(i, position.lower), row(i, position.lower + 1), position.weight8);
    }
  });
}

int AddRemappedDetail(const OutputLevel& level, const RemappingCurves& curves,
                      const RemappedLevel& fine, const RemappedLevel& coarse,
                      View<const uint8_t> coarse_output) {
  return ParallelRuns(level.columns, level.rows, [&](Interval run, int y) {
    AddRemappedDetailToRun(level, curves, fine, coarse, coarse_output, run, y);
  });
}

int AddInputDetail(const OutputLevel& level, View<const uint8_t> coarse_input,
                   View<const uint8_t> coarse_output) {
  return ParallelRuns(level.columns, level.rows, [&](Interval run, int y) {
    uint8_t scratch[kPyramidRunLength];
    const uint8_t* input = level.guide.Read(run, y, scratch);
    const UpsampledRun smooth(coarse_input, run, y);
    const UpsampledRun base(coarse_output, run, y);
    uint8_t* out = level.pixels.at(run.first, y);
    const int count = run.extent();
    for (int i = 0; i < count; ++i) out[i] = SaturateToByte(base[i] + input[i] - smooth[i]);
  });
}

}  // namespace pictor::pipelines
