// Going up and down an 8-bit image pyramid. Pixel x of a level lies over the pixels 2x and 2x + 1
// of the next finer one; coordinates are absolute, and negative beyond the image's top left corner.
// Both directions blend rows first and round before they blend columns: the other order gives other
// bytes.
#pragma once

#include <cstdint>

#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/interval.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/view.h"

namespace pictor::pipelines {

inline constexpr int kPyramidStripRows = 16;
// Rows are worked in runs of this many pixels, so that all scratch fits on the stack.
inline constexpr int kPyramidRunLength = 128;

// Calls work(run, y) for every run of every row of a region, strips of rows in parallel.
template <class Work>
[[nodiscard]] int ParallelRuns(Interval columns, Interval rows, Work work) {
  return ParallelStrips(rows, kPyramidStripRows, [&](Interval strip) {
    for (int y : strip) ForEachRun(columns, kPyramidRunLength, [&](Interval run) { work(run, y); });
  });
}

// The finer coordinates that downsampling reads for `range`.
constexpr Interval DownsampleFootprint(Interval range) {
  return {2 * int64_t{range.first}, 2 * int64_t{range.last} + 1};
}

// The coarser coordinates that upsampling reads for `range`.
constexpr Interval UpsampleFootprint(Interval range) {
  return Interval(range.first >> 1, range.last >> 1).Padded(1);
}

// Upsampling blends the coarse pixel over a coordinate with its neighbour on that coordinate's
// side.
constexpr int NearTap(int coordinate) { return coordinate >> 1; }
constexpr int FarTap(int coordinate) { return NearTap(coordinate) - 1 + 2 * (coordinate & 1); }
constexpr uint8_t BlendTaps(uint8_t near, uint8_t far) { return lerp8(near, far, 64); }

// A plane with dense rows that repeats its edges beyond `columns` and `rows`.
struct PyramidLevel {
  // The pixels of a run of row y: in place where they exist, otherwise gathered into `scratch`.
  const uint8_t* Read(Interval run, int y, uint8_t* scratch) const;

  View<const uint8_t> pixels;
  Interval columns;
  Interval rows;
};

// Fills a region of `coarse` with the 2 x 2 means of `fine`, in which even rows and columns weigh
// 128 and odd ones 127. With a `curve` of 256 bytes, the fine pixels go through it first.
int Downsample(const PyramidLevel& fine, const uint8_t* curve, Interval columns, Interval rows,
               View<uint8_t> coarse);

// A run of row y of the level below `coarse`, which must hold the run's footprint.
class UpsampledRun {
 public:
  UpsampledRun(View<const uint8_t> coarse, Interval run, int y);

  uint8_t operator[](int i) const { return pixels_[first_ + i]; }
  // Pixel 0 of the run, for loops that walk it.
  const uint8_t* data() const { return pixels_ + first_; }

 private:
  int first_;  // The pixels are made in pairs, from an even column on.
  uint8_t pixels_[kPyramidRunLength + 2];
};

}  // namespace pictor::pipelines
