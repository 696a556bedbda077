#include "pictor/pipelines/pop/pop_blender.h"

#include <algorithm>

#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/vector_unit.h"

namespace pictor::pipelines {
namespace {

constexpr int kMinWidth = 4;
constexpr int kFaceMaskPlane = 3;
constexpr float kMaxStrength = 2.0f;
constexpr float kNoDetail = 128.0f;

// Pixels go a run at a time: the weights of the run first, then the channel.
constexpr int kRun = 256;

// The loops may run in vectors that flush values below 2^-126 to zero; no byte depends on them.
// A strength below 2^-126 is one, and so is a product of the face mask's level and the strengths'
// difference when both strengths lie below 2^-94. Either changes only a weight below 2^-94, or a
// sum by less than half its last place; the detail such a weight scales stays far below half a
// level, and truncates to 0 at level 0.

void BlendRow(const uint8_t* photo, const uint8_t* detail, const uint8_t* face_mask, int width,
              float face_strength, float strength, uint8_t* out) {
  float weights[kRun];
  for (int start = 0; start < width; start += kRun) {
    const int count = std::min(kRun, width - start);
    PICTOR_FLUSHING_VECTORS
    for (int i = 0; i < count; ++i) {
      const float extra = (face_mask[start + i] * (strength - face_strength)) * kInverse255;
      weights[i] = std::min(face_strength + extra, strength);
    }
    const uint8_t* p = photo + start;
    const uint8_t* d = detail + start;
    uint8_t* o = out + start;
    PICTOR_FLUSHING_VECTORS
    for (int i = 0; i < count; ++i) o[i] = TruncateToByte(p[i] + weights[i] * (d[i] - kNoDetail));
  }
}

}  // namespace

int pop_blender(buffer_t* input, buffer_t* pop_and_face_mask, float max_face_strength,
                float strength, buffer_t* result) {
  Input<uint8_t> photo("input", input);
  Input<uint8_t> pop("pop_and_face_mask", pop_and_face_mask);
  Output<uint8_t> target("result", result);
  const Interval columns = Interval::FromZero(photo.extent(0));
  const Interval rows = Interval::FromZero(photo.extent(1));
  const Interval touched = columns.WidenedTo(kMinWidth);
  photo.Needs({touched, rows, kThreeChannels}).DenseRows();
  pop.Needs({touched, rows, {0, kFaceMaskPlane}}).DenseRows();
  target.Needs({touched, rows, kThreeChannels}).DenseRows();
  const std::vector<ParameterRange> parameters = {
      {"max_face_strength", max_face_strength, 0.0f, kMaxStrength},
      {"strength", strength, 0.0f, kMaxStrength}};

  return RunPipeline({&photo, &pop, &target}, parameters, [&]() -> int {
    RETURN_IF_FAILED(CheckExplicitBounds("result", "c", kThreeChannels, target.range(2)));
    RETURN_IF_FAILED(CheckExplicitBounds("result", "y", rows, target.range(1)));
    RETURN_IF_FAILED(CheckExplicitBounds("result", "x", columns, target.range(0)));
    // Channel after channel, each a loop over the rows.
    for (int c : kThreeChannels) {
      RETURN_IF_FAILED(ParallelFor(rows, [&](int y) {
        RunOnWidestVectors([&] {
          BlendRow(photo.view().at(0, y, c), pop.view().at(0, y, c),
                   pop.view().at(0, y, kFaceMaskPlane), columns.extent(), max_face_strength,
                   strength, target.view().at(0, y, c));
        });
      }));
    }
    return kSuccess;
  });
}

}  // namespace pictor::pipelines
