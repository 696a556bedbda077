#include "pictor/editor/render/straighten_and_crop.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "pictor/editor/failure.h"
#include "pictor/editor/geometry/crop_coordinates.h"
#include "pictor/image/buffer_util.h"
#include "pictor/pipelines/geometry/affine.h"
#include "pictor/pipelines/geometry/crop_and_rotate.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/filters/halide/image_straighten_and_crop_util"

namespace kelvra_editing_mobile {
namespace {

namespace pipelines = pictor::pipelines;

float ToDegrees(float radians) { return static_cast<float>(radians / kPi * 180); }
float ToRadians(float degrees) { return static_cast<float>(degrees * kPi / 180); }

// False for NaN too.
bool FitInt32(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::fabs(v) < 0x1p31f; });
}

// The first two rows of the matrix that takes a position in the result to one in the input.
std::array<float, 6> InverseTransform(const buffer_t& input, const StraightenAndCropSizes& sizes) {
  // Forwards, the input turns about its centre, which lands on the canvas's centre.
  const float angle = ToRadians(sizes.straighten_degrees + 90 * sizes.quarter_turns);
  const Point shift = RotatePoint({-0.5f * input.extent[0], -0.5f * input.extent[1]}, angle) +
                      Point{sizes.canvas_width * 0.5f - sizes.x_offset,
                            sizes.canvas_height * 0.5f - sizes.y_offset};
  const float determinant = std::cos(angle) * std::cos(angle) + std::sin(angle) * std::sin(angle);
  const float cos = std::cos(angle) / determinant;
  const float sin = std::sin(angle) / determinant;
  return {cos,  sin, -(cos * shift.x + sin * shift.y),  //
          -sin, cos, -(-sin * shift.x + cos * shift.y)};
}

}  // namespace

std::optional<StraightenAndCropSizes> ComputeStraightenAndCropSizes(int input_width,
                                                                    int input_height,
                                                                    const PipelineParams& params) {
  const float rotate_degrees = ToDegrees(params.rotateAngle);
  const float straighten_degrees = ToDegrees(params.straightenAngle);
  const float straighten_angle = ToRadians(straighten_degrees);
  // Rounded as the crop geometry tells a sideways photo, toward zero; the application turns by 0
  // to 3 quarter turns, where that is to the nearest.
  const float turns = std::trunc(rotate_degrees / 90 + 0.5f);

  // The size comes from the rectangle that an edit list stores, so that reopening keeps it.
  CropRect rect = CropRectToImageRect(params.crop(), straighten_angle, ToRadians(rotate_degrees),
                                      input_width, input_height);
  SnapCropToDefaults(params.straightenFromEditList, params.edit_list_crop(), &rect);
  Point size = {input_width * rect.right - input_width * rect.left,
                input_height * rect.bottom - input_height * rect.top};
  // A stored crop may reach past the photo, but by no more than the photo's own width or height on
  // each side: beyond that the result would be many times the photo. Each side is measured against
  // its own, so that a long, flat photo does not let its height grow to its width.
  const bool spans_photo = std::fabs(size.x) <= 3.0f * input_width &&  //
                           std::fabs(size.y) <= 3.0f * input_height;

  const float zoom = StraightenZoom(input_width, input_height, straighten_angle);
  Point canvas = {input_width / zoom, input_height / zoom};
  if (std::fmod(turns, 2.0f) != 0) {
    std::swap(size.x, size.y);
    std::swap(canvas.x, canvas.y);
  }
  const Point offset = {0.5f + params.cropLeft * canvas.x, 0.5f + params.cropTop * canvas.y};

  if (!FitInt32({turns, size.x, size.y, offset.x, offset.y, params.cropRight, params.cropBottom}) ||
      !spans_photo) {
    LOG(ERROR) << "ComputeStraightenAndCropSizes: the crop is out of range.";
    return std::nullopt;
  }
  // Whole turns less are the same turn: a turn of -1 is a turn of 3, for the size as for the
  // canvas.
  return {{(static_cast<int>(turns) % 4 + 4) % 4, straighten_degrees, canvas.x, canvas.y,
           static_cast<int>(offset.x), static_cast<int>(offset.y), static_cast<int>(size.x),
           static_cast<int>(size.y)}};
}

bool ApplyTransform(buffer_t* input, const StraightenAndCropSizes& sizes, buffer_t* output) {
  if (sizes.straighten_degrees == 0) {
    return pipelines::crop_and_rotate_uint8_planar(input, input->extent[0], input->extent[1],
                                                   sizes.x_offset, sizes.y_offset,
                                                   90.0f * sizes.quarter_turns, output) == 0 ||
           FAIL_WITH("crop_and_rotate failed.");
  }
  const std::array<float, 6> matrix = InverseTransform(*input, sizes);
  buffer_t inv_transform = pictor::MakeBufferT(matrix.data(), {3, 2});
  return pipelines::affine(input, &inv_transform, output) == 0 ||
         FAIL_WITH("Applying rotation, straightening and cropping failed.");
}

}  // namespace kelvra_editing_mobile
