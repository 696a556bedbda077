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

float ToRadians(float degrees) { return static_cast<float>(degrees * kPi / 180); }

// False for NaN too.
bool FitInt32(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::fabs(v) < 0x1p31f; });
}

// Rounded as the crop geometry tells a sideways photo, toward zero; the application turns by 0 to
// 3 quarter turns, where that is to the nearest.
float WholeTurns(float rotate_degrees) { return std::trunc(rotate_degrees / 90 + 0.5f); }

// 0 to 3: whole turns less are the same turn, a turn of -1 a turn of 3, for the size as for the
// canvas and the pixels. NaN, which the size computation refuses, counts as none.
int QuarterTurns(float rotate_degrees) {
  float turns = std::fmod(WholeTurns(rotate_degrees), 4.0f);
  if (turns < 0) turns += 4;
  return turns >= 0 ? static_cast<int>(turns) : 0;
}

// The first two rows of the matrix that takes a position in the result to one in the input.
std::array<float, 6> InverseTransform(int input_width, int input_height, float canvas_width,
                                      float canvas_height, float angle, int x_offset,
                                      int y_offset) {
  // Forwards, the input turns about its centre, which lands on the canvas's centre.
  const Point shift = RotatePoint({-0.5f * input_width, -0.5f * input_height}, angle) +
                      Point{canvas_width * 0.5f - x_offset, canvas_height * 0.5f - y_offset};
  const float determinant = std::cos(angle) * std::cos(angle) + std::sin(angle) * std::sin(angle);
  const float cos = std::cos(angle) / determinant;
  const float sin = std::sin(angle) / determinant;
  return {cos,  sin, -(cos * shift.x + sin * shift.y),  //
          -sin, cos, -(-sin * shift.x + cos * shift.y)};
}

}  // namespace

bool ComputeStraightenAndCropSizes(int input_width, int input_height, float rotate_degrees,
                                   float straighten_degrees, float crop_left, float crop_top,
                                   float crop_right, float crop_bottom,
                                   bool straighten_from_edit_list, float edit_list_crop_left,
                                   float edit_list_crop_top, float edit_list_crop_right,
                                   float edit_list_crop_bottom, int* width, int* height,
                                   int* x_offset, int* y_offset, float* canvas_width,
                                   float* canvas_height) {
  const float straighten_angle = ToRadians(straighten_degrees);
  const float turns = WholeTurns(rotate_degrees);

  // The size comes from the rectangle that an edit list stores, so that reopening keeps it.
  CropRect rect =
      CropRectToImageRect({crop_left, crop_top, crop_right, crop_bottom}, straighten_angle,
                          ToRadians(rotate_degrees), input_width, input_height);
  SnapCropToDefaults(
      straighten_from_edit_list,
      {edit_list_crop_left, edit_list_crop_top, edit_list_crop_right, edit_list_crop_bottom},
      &rect);
  Point size = {input_width * rect.right - input_width * rect.left,
                input_height * rect.bottom - input_height * rect.top};
  // A stored crop may reach past the photo, but by no more than the photo's own width or height on
  // each side: beyond that the result would be many times the photo. Each side is measured against
  // its own, so that a long, flat photo does not let its height grow to its width.
  const bool spans_photo = std::fabs(size.x) <= 3.0f * input_width &&  //
                           std::fabs(size.y) <= 3.0f * input_height;

  const float zoom = StraightenZoom(input_width, input_height, straighten_angle);
  Point canvas = {input_width / zoom, input_height / zoom};
  if (QuarterTurns(rotate_degrees) % 2 != 0) {
    std::swap(size.x, size.y);
    std::swap(canvas.x, canvas.y);
  }
  const Point offset = {0.5f + crop_left * canvas.x, 0.5f + crop_top * canvas.y};

  // Sizes and offsets that no int holds would make the conversions below undefined.
  if (!FitInt32({turns, size.x, size.y, offset.x, offset.y, crop_right, crop_bottom}) ||
      !spans_photo) {
    LOG(ERROR) << "ComputeStraightenAndCropSizes: the crop is out of range.";
    return false;
  }
  *width = static_cast<int>(size.x);
  *height = static_cast<int>(size.y);
  *x_offset = static_cast<int>(offset.x);
  *y_offset = static_cast<int>(offset.y);
  *canvas_width = canvas.x;
  *canvas_height = canvas.y;
  return true;
}

bool ApplyTransform(buffer_t* input, int input_width, int input_height, float canvas_width,
                    float canvas_height, float rotate_degrees, float straighten_degrees,
                    int x_offset, int y_offset, buffer_t* output) {
  const int quarter_turns = QuarterTurns(rotate_degrees);
  if (straighten_degrees == 0) {
    return pipelines::crop_and_rotate_uint8_planar(input, input_width, input_height, x_offset,
                                                   y_offset, 90.0f * quarter_turns, output) == 0 ||
           FAIL_WITH("crop_and_rotate failed.");
  }
  const std::array<float, 6> matrix =
      InverseTransform(input_width, input_height, canvas_width, canvas_height,
                       ToRadians(straighten_degrees + 90 * quarter_turns), x_offset, y_offset);
  buffer_t inv_transform = pictor::MakeBufferT(matrix.data(), {3, 2});
  return pipelines::affine(input, &inv_transform, output) == 0 ||
         FAIL_WITH("Applying rotation, straightening and cropping failed.");
}

}  // namespace kelvra_editing_mobile
