#include "pictor/pipelines/pop/face_protection_mask.h"

#include <cfloat>
#include <cmath>

#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/elementary.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"

namespace pictor::pipelines {
namespace {

constexpr int kMinWidth = 4;
constexpr int kRunLength = 128;
constexpr float kSlope = 10.0f;  // Full strength at a distance of 0.1.
enum BoxEdge { kLeft, kTop, kRight, kBottom };

// Fills `count` pixels, at most kRunLength, from column `first` on. `v` is the row's position.
void FillRun(View<const float> boxes, int num_faces, int first, int count, float width, float v,
             uint8_t* out) {
  float nearest_squared[kRunLength];
  std::fill_n(nearest_squared, count, FLT_MAX);
  for (int face = 0; face < num_faces; ++face) {
    const float* box = boxes.at(0, face);
    const float dy = v - Clamp(v, box[kTop], box[kBottom]);
    for (int i = 0; i < count; ++i) {
      const float u = static_cast<float>(first + i) / width;
      const float dx = u - Clamp(u, box[kLeft], box[kRight]);
      nearest_squared[i] = std::min(nearest_squared[i], dx * dx + dy * dy);
    }
  }
  for (int i = 0; i < count; ++i) {
    out[i] = TruncateToByte((std::sqrt(nearest_squared[i]) * kSlope) * 255.0f);
  }
}

}  // namespace

int pop_face_protection_mask(int width, int height, buffer_t* face_bounding_boxes, int num_faces,
                             buffer_t* mask) {
  Input<float> boxes("face_bounding_boxes", face_bounding_boxes);
  Output<uint8_t> target("mask", mask);
  const Interval columns = Interval::FromZero(width);
  const Interval rows = Interval::FromZero(height);
  boxes.Needs({{kLeft, kBottom}, Interval::FromZero(num_faces)}).DenseRows();
  target.Needs({columns.WidenedTo(kMinWidth), rows}).DenseRows();
  const std::vector<ParameterRange> parameters = {{"width", width, 0, INT32_MAX},
                                                  {"height", height, 0, INT32_MAX}};

  return RunPipeline({&boxes, &target}, parameters, [&] {
    RETURN_IF_FAILED(CheckExplicitBounds("mask", "y", rows, target.range(1)));
    RETURN_IF_FAILED(CheckExplicitBounds("mask", "x", columns, target.range(0)));
    return ParallelFor(rows, [&](int y) {
      const float v = static_cast<float>(y) / static_cast<float>(height);
      ForEachRun(columns, kRunLength, [&](Interval run) {
        FillRun(boxes.view(), num_faces, run.first, run.extent(), static_cast<float>(width), v,
                target.view().at(run.first, y));
      });
    });
  });
}

}  // namespace pictor::pipelines
