#include "pictor/pipelines/analysis/white_balance/working_image.h"

#include <cmath>

#include "base/numeric.h"
#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/elementary.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"

namespace pictor::pipelines {
namespace {

constexpr float kWorkingPixels = 320 * 240;
// A relative margin that keeps positions which should be whole numbers from rounding down.
constexpr float kRoundingMargin = 1.1920929e-6f;

constexpr float kSrgbToCamera[3][3] = {
    {0.61918f, 0.354464f, 0.026353f},
    {0.122056f, 0.792382f, 0.085554f},
    {0.058549f, 0.34833f, 0.593062f},
};

// How photo and working coordinates correspond; the same for both axes.
class WorkingScale {
 public:
  WorkingScale(int width, int height)
      : margin_(static_cast<float>(std::max(width, height)) * kRoundingMargin) {
    const float area_ratio = kWorkingPixels / static_cast<float>(int64_t{width} * height);
    scale_ = Exp(0.5f * Log(Clamp(area_ratio, 0.001f, kWorkingPixels)));
    inverse_ = 1.0f / scale_;
    box_size_ = static_cast<int>(std::ceil(inverse_ * 0.99999988f));
  }

  int box_size() const { return box_size_; }

  Interval WorkingRange(Interval photo) const {
    const auto nearest = [&](float position) {
      return base::SaturatingCast<int32_t>(std::rint((position + 0.5f) * scale_ - 0.5f));
    };
    return {nearest(static_cast<float>(photo.first) - margin_),
            nearest(static_cast<float>(photo.last) + margin_)};
  }

  // The photo coordinates that a working coordinate averages, before clamping.
  Interval Box(int coordinate) const {
    const float position = static_cast<float>(coordinate);
    const float centre =
        std::abs(position) * (inverse_ * kRoundingMargin) + (position + 0.5f) * inverse_;
    const int64_t whole = base::SaturatingCast<int32_t>(std::floor(centre));
    return Interval::Sized(whole - box_size_ / 2, box_size_);
  }

 private:
  float margin_;
  float scale_;
  float inverse_;
  int box_size_;
};

std::array<float, 256> SrgbToLinearTable() {
  std::array<float, 256> linear;
  for (int code : kByteValues) {
    const float level = static_cast<float>(code);
    linear[code] = code <= 10 ? level * 0.00030352699f
                              : FastPow(level * 0.003717127f + 0.052132703f, 2.4f, 3.4624681f);
  }
  return linear;
}

struct BoxSums {
  int color[3] = {};
  int not_saturated = 0;  // 255 for each pixel that has no channel at 255.
};

BoxSums SumBox(const Input<uint8_t>& photo, View<const uint8_t> pixels, Interval columns,
               Interval rows) {
  const ptrdiff_t plane = pixels.stride(2);
  BoxSums sums;
  for (int y : rows) {
    for (int x : columns) {
      const uint8_t* pixel = pixels.at(photo.range(0).Clamp(x), photo.range(1).Clamp(y));
      for (int c : kThreeChannels) sums.color[c] += pixel[c * plane];
      if (std::max({pixel[0], pixel[plane], pixel[2 * plane]}) != 255) sums.not_saturated += 255;
    }
  }
  return sums;
}

int CheckNotEmpty(const char* variable, Interval range) {
  return CheckExplicitBounds("lin_camera_rgb", variable, range, Interval::Sized(range.first, 1));
}

}  // namespace

int MakeWorkingImage(const Input<uint8_t>& photo, WorkingImage& working) {
  RETURN_IF_FAILED(CheckNotEmpty("x", photo.range(0)));
  RETURN_IF_FAILED(CheckNotEmpty("y", photo.range(1)));
  const WorkingScale scale(photo.extent(0), photo.extent(1));
  const Interval columns = working.columns = scale.WorkingRange(photo.range(0));
  const Interval rows = working.rows = scale.WorkingRange(photo.range(1));
  RETURN_IF_FAILED(
      working.lin_camera_rgb.Allocate("lin_camera_rgb", {columns, rows, kThreeChannels}));
  RETURN_IF_FAILED(working.valid_pixel.Allocate("valid_pixel", {columns, rows}));

  const auto srgb_to_linear = SrgbToLinearTable();
  const float box_area = static_cast<float>(scale.box_size() * scale.box_size());
  const auto mean = [&](int sum) {
    return TruncateToByte(std::rint(static_cast<float>(sum) / box_area));
  };
  const View<const uint8_t> pixels = photo.view();
  return ParallelFor(rows, [&](int y) {
    for (int x : columns) {
      const BoxSums sums = SumBox(photo, pixels, scale.Box(x), scale.Box(y));
      const float red = srgb_to_linear[mean(sums.color[0])];
      const float green = srgb_to_linear[mean(sums.color[1])];
      const float blue = srgb_to_linear[mean(sums.color[2])];
      for (int c : kThreeChannels) {
        const float* weights = kSrgbToCamera[c];
        working.lin_camera_rgb(x, y, c) =
            (red * weights[0] + green * weights[1]) + blue * weights[2];
      }
      working.valid_pixel(x, y) = mean(sums.not_saturated) == 255;
    }
  });
}

}  // namespace pictor::pipelines
