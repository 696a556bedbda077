#include "pictor/pipelines/geometry/copy_image.h"

#include <cstring>

#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"

namespace pictor::pipelines {
namespace {

constexpr uint8_t kExterior = 255;
constexpr int kStripRows = 4;
// Smaller images, or those whose rows and pixels are both scattered, are not worth the worker pool.
constexpr int kMinParallelColumns = 16;
constexpr int kMinParallelRows = 5;

void CopyRun(const uint8_t* from, ptrdiff_t from_step, uint8_t* to, ptrdiff_t to_step, int count) {
  if (from_step == 1 && to_step == 1) {
    std::memmove(to, from, count);
    return;
  }
  for (int i = 0; i < count; ++i) to[i * to_step] = from[i * from_step];
}

// The rows of one plane (c, w) of the output.
void CopyRows(const Input<uint8_t>& source, const Output<uint8_t>& target, int c, int w,
              Interval rows) {
  const View<const uint8_t> from = source.view();
  const View<uint8_t> to = target.view();
  const Interval columns = target.range(0);
  const Interval shared = columns.Overlap(source.range(0));
  const bool plane_inside = source.range(2).Contains(c) && source.range(3).Contains(w);
  for (int y : rows) {
    const auto fill = [&](Interval run) {
      for (int x : run) to(x, y, c, w) = kExterior;
    };
    if (shared.extent() > 0 && plane_inside && source.range(1).Contains(y)) {
      fill({columns.first, int64_t{shared.first} - 1});
      CopyRun(from.at(shared.first, y, c, w), from.stride(0), to.at(shared.first, y, c, w),
              to.stride(0), shared.extent());
      fill({int64_t{shared.last} + 1, columns.last});
    } else {
      fill(columns);
    }
  }
}

// Whether the rows are worth the worker pool: both images hold at least a vector of columns and a
// strip of rows, and the elements of a row or those of a pixel lie side by side in memory.
bool CopiesInParallel(const Input<uint8_t>& source, const Output<uint8_t>& target) {
  return std::min(source.extent(0), target.extent(0)) >= kMinParallelColumns &&
         std::min(source.extent(1), target.extent(1)) >= kMinParallelRows &&
         (source.stride(0) == 1 || target.stride(0) == 1 ||
          (source.stride(2) == 1 && target.stride(2) == 1));
}

}  // namespace

int copy_image_uint8_filter(buffer_t* copy_input, buffer_t* copy_output) {
  Input<uint8_t> source("copy_input", copy_input);
  Output<uint8_t> target("copy_output", copy_output);
  const auto read = [&](int d) { return source.range(d).Clamp(target.range(d)); };
  source.Needs({read(0), read(1), read(2), read(3)});
  target.Needs({target.range(0), target.range(1), target.range(2), target.range(3)});

  return RunPipeline({&source, &target}, [&]() -> int {
    const bool parallel = CopiesInParallel(source, target);
    // Plane after plane, each in one loop over strips of rows when it runs in parallel.
    for (int w : target.range(3)) {
      for (int c : target.range(2)) {
        const auto copy_rows = [&](Interval rows) { CopyRows(source, target, c, w, rows); };
        if (parallel) {
          RETURN_IF_FAILED(ParallelStrips(target.range(1), kStripRows, copy_rows));
        } else {
          copy_rows(target.range(1));
        }
      }
    }
    return kSuccess;
  });
}

}  // namespace pictor::pipelines
