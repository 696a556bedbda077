#include "pictor/pipelines/pop/pop_blender.h"

#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"

namespace pictor::pipelines {
namespace {

constexpr int kMinWidth = 4;
constexpr int kFaceMaskPlane = 3;
constexpr float kMaxStrength = 2.0f;
constexpr float kNoDetail = 128.0f;

void BlendRow(const uint8_t* photo, const uint8_t* detail, const uint8_t* face_mask, int width,
              float face_strength, float strength, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    const float extra = (face_mask[x] * (strength - face_strength)) * kInverse255;
    const float weight = std::min(face_strength + extra, strength);
    out[x] = TruncateToByte(photo[x] + weight * (detail[x] - kNoDetail));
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

  return RunPipeline({&photo, &pop, &target}, parameters, [&] {
    RETURN_IF_FAILED(CheckExplicitBounds("result", "c", kThreeChannels, target.range(2)));
    RETURN_IF_FAILED(CheckExplicitBounds("result", "y", rows, target.range(1)));
    RETURN_IF_FAILED(CheckExplicitBounds("result", "x", columns, target.range(0)));
    return ParallelFor(rows, [&](int y) {
      for (int c : kThreeChannels) {
        BlendRow(photo.view().at(0, y, c), pop.view().at(0, y, c),
                 pop.view().at(0, y, kFaceMaskPlane), columns.extent(), max_face_strength, strength,
                 target.view().at(0, y, c));
      }
    });
  });
}

}  // namespace pictor::pipelines
