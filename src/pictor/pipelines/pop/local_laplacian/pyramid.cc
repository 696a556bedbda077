#include "pictor/pipelines/pop/local_laplacian/pyramid.h"

#include <algorithm>

namespace pictor::pipelines {
namespace {

constexpr uint8_t BlendPair(uint8_t even, uint8_t odd) { return lerp8(even, odd, 127); }

void DownsampleRun(const PyramidLevel& fine, const uint8_t* curve, Interval run, int y,
                   uint8_t* __restrict out) {
  const Interval footprint = DownsampleFootprint(run);
  const int count = footprint.extent();
  const auto read = [&](int row, uint8_t* scratch) -> const uint8_t* {
    const uint8_t* pixels = fine.Read(footprint, row, scratch);
    if (curve == nullptr) return pixels;
    for (int i = 0; i < count; ++i) scratch[i] = curve[pixels[i]];
    return scratch;
  };
  uint8_t scratch[2][2 * kPyramidRunLength];
  const uint8_t* even = read(2 * y, scratch[0]);
  const uint8_t* odd = read(2 * y + 1, scratch[1]);
  for (int i = 0; i < count / 2; ++i) {
    out[i] =
        BlendPair(BlendPair(even[2 * i], odd[2 * i]), BlendPair(even[2 * i + 1], odd[2 * i + 1]));
  }
}

}  // namespace

const uint8_t* PyramidLevel::Read(Interval run, int y, uint8_t* scratch) const {
  const int row = rows.Clamp(y);
  if (columns.Contains(run)) return pixels.at(run.first, row);
  // The part within the level is copied, and the edge pixels fill the rest.
  const int count = run.extent();
  const int before = std::clamp<int64_t>(int64_t{columns.first} - run.first, 0, count);
  const int after = std::clamp<int64_t>(int64_t{run.last} - columns.last, 0, count - before);
  const int inside = count - before - after;
  std::fill_n(scratch, before, pixels(columns.first, row));
  if (inside > 0) std::copy_n(pixels.at(run.first + before, row), inside, scratch + before);
  std::fill_n(scratch + before + inside, after, pixels(columns.last, row));
  return scratch;
}

int Downsample(const PyramidLevel& fine, const uint8_t* curve, Interval columns, Interval rows,
               View<uint8_t> coarse) {
  return ParallelRuns(columns, rows, [&](Interval run, int y) {
    DownsampleRun(fine, curve, run, y, coarse.at(run.first, y));
  });
}

UpsampledRun::UpsampledRun(View<const uint8_t> coarse, Interval run, int y)
    : first_(run.first & 1) {
  const Interval footprint = UpsampleFootprint(run);
  const int count = footprint.extent();
  const uint8_t* near = coarse.at(footprint.first, NearTap(y));
  const uint8_t* far = coarse.at(footprint.first, FarTap(y));
  uint8_t blended[kPyramidRunLength / 2 + 3];
  for (int i = 0; i < count; ++i) blended[i] = BlendTaps(near[i], far[i]);
  for (int i = 0; i < count - 2; ++i) {
    pixels_[2 * i] = BlendTaps(blended[i + 1], blended[i]);
    pixels_[2 * i + 1] = BlendTaps(blended[i + 1], blended[i + 2]);
  }
}

}  // namespace pictor::pipelines
