// Applying the mapping grids of WobbleSuppression: remap tables, frame warps, and features and
// points carried into output coordinates.
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/logging.h"
#include "pictor/stabilize/crop/wobble_suppression.h"
#include "pictor/stabilize/motion/support/image_ops.h"
#include "pictor/stabilize/motion/support/measure_time.h"

namespace video::stabilization {

namespace {

// Remap tables with 5 fractional bits, the sub-pixel resolution of the image library's tables.
constexpr int kFractionBits = 5;
constexpr int kFractionSteps = 1 << kFractionBits;
constexpr int kMaxGaussNewtonSteps = 4;

// A position with 5 fractional bits. Clamped first, so that a vertex far outside the frame cannot
// overflow the 16-bit integer part.
int FixedPoint(float position) {
  constexpr float kLimit = 32768.0f * kFractionSteps;
  return static_cast<int>(std::clamp(0.5f + kFractionSteps * position, -kLimit, kLimit - 1));
}

bool InsideFrame(Vector2f point, int width, int height) {
  return point.x >= 0 && point.y >= 0 && point.x <= width - 1 && point.y <= height - 1;
}

}  // namespace

// Bilinear weights of the four corners of a cell at every pixel offset (v, u) inside it.
void WobbleSuppression::BuildInterpolationWeights() {
  const int s = warp_grid_.spacing;
  interpolation_weights_.resize(static_cast<size_t>(s) * s * 4);
  const float inv_spacing = 1.0f / s;
  for (int v = 0; v < s; ++v) {
    for (int u = 0; u < s; ++u) {
      const float d = u * inv_spacing;
      const float e = v * inv_spacing;
      float* weights = &interpolation_weights_[(v * s + u) * 4];
      weights[0] = (1 - d) * (1 - e);
      weights[1] = d * (1 - e);
      weights[2] = (1 - d) * e;
      weights[3] = d * e;
    }
  }
}

namespace {

// Interpolates the grid cell by cell into two tables of the output size: row_x(r) and row_y(r)
// give the rows of the tables, and convert(x, y, col, out_x, out_y) stores one position.
template <typename RowX, typename RowY, typename Convert>
void FillFromGrid(const WarpGrid& grid, const std::vector<float>& weights, int rows, int cols,
                  RowX row_x, RowY row_y, Convert convert) {
  const int s = grid.spacing;
  for (int i = 0; i < grid.dim_y && i * s < rows; ++i) {
    const int cell_rows = std::min(rows - i * s, s);
    // A neighbour at in-cell offset 0 has weight 0; the cell's own vertex stands in for it.
    const int below = i + 1 < grid.dim_y ? i + 1 : i;
    for (int v = 0; v < cell_rows; ++v) {
      auto* out_x = row_x(i * s + v);
      auto* out_y = row_y(i * s + v);
      const float* cell_weights = &weights[v * s * 4];
      for (int k = 0; k < grid.dim_x && k * s < cols; ++k) {
        const int cell_cols = std::min(cols - k * s, s);
        const int right = k + 1 < grid.dim_x ? k + 1 : k;
        const Vector2f v00 = grid.verts[i * grid.dim_x + k];
        const Vector2f v01 = grid.verts[i * grid.dim_x + right];
        const Vector2f v10 = grid.verts[below * grid.dim_x + k];
        const Vector2f v11 = grid.verts[below * grid.dim_x + right];
        const float* w = cell_weights;
        for (int u = 0; u < cell_cols; ++u, w += 4) {
          const float x = v00.x * w[0] + v01.x * w[1] + v10.x * w[2] + v11.x * w[3];
          const float y = v00.y * w[0] + v01.y * w[1] + v10.y * w[2] + v11.y * w[3];
          convert(x, y, k * s + u, out_x, out_y);
        }
      }
    }
  }
}

}  // namespace

void WobbleSuppression::BuildRemapMaps(const WarpGrid& mapping_grid, cvx::Mat* map_x,
                                       cvx::Mat* map_y) const {
  // The check lines spell a table type as its value, (depth) + ((channels - 1) << 3).
  CHECK_WITH_TEXT(map_x->type() == CV_32FC1, "map_x->type() == ((5) + (((1)-1) << 3))");
  CHECK_WITH_TEXT(map_y->type() == CV_32FC1, "map_y->type() == ((5) + (((1)-1) << 3))");
  CHECK_EQ(mapping_grid.spacing, warp_grid_.spacing)
      << "Interpolation weights are computed for different spacing.";
  FillFromGrid(
      mapping_grid, interpolation_weights_, map_x->rows, map_x->cols,
      [map_x](int row) { return map_x->ptr<float>(row); },
      [map_y](int row) { return map_y->ptr<float>(row); },
      [](float x, float y, int col, float* out_x, float* out_y) {
        out_x[col] = x;
        out_y[col] = y;
      });
}

void WobbleSuppression::BuildFixedPointRemapMaps(const WarpGrid& mapping_grid, cvx::Mat* map_xy,
                                                 cvx::Mat* map_res) const {
  CHECK_WITH_TEXT(map_xy->type() == CV_16SC2, "map_xy->type() == ((3) + (((2)-1) << 3))");
  CHECK_WITH_TEXT(map_res->type() == CV_16UC1, "map_res->type() == 2");
  CHECK_EQ(mapping_grid.spacing, warp_grid_.spacing)
      << "Interpolation weights are computed for different spacing.";
  FillFromGrid(
      mapping_grid, interpolation_weights_, map_xy->rows, map_xy->cols,
      [map_xy](int row) { return reinterpret_cast<uint16_t*>(map_xy->ptr<int16_t>(row)); },
      [map_res](int row) { return map_res->ptr<uint16_t>(row); },
      [](float px, float py, int col, uint16_t* xy, uint16_t* res) {
        const int x = FixedPoint(px);
        const int y = FixedPoint(py);
        xy[2 * col] = static_cast<uint16_t>(static_cast<int16_t>(x >> kFractionBits));
        xy[2 * col + 1] = static_cast<uint16_t>(static_cast<int16_t>(y >> kFractionBits));
        res[col] = static_cast<uint16_t>(((y & (kFractionSteps - 1)) << kFractionBits) |
                                         (x & (kFractionSteps - 1)));
      });
}

void WobbleSuppression::WarpFrameWithGrid(const WarpGrid& grid, const cvx::Mat& input, bool bicubic,
                                          cvx::Mat* output) const {
  CHECK(output);
  CHECK_EQ(original_width_, input.cols);
  CHECK_EQ(original_height_, input.rows);
  CHECK_EQ(grid.dim_x, warp_grid_.dim_x);
  CHECK_EQ(grid.dim_y, warp_grid_.dim_y);
  CHECK_EQ(grid.frame_width, output_width_);
  CHECK_EQ(grid.frame_height, output_height_);
  // Scratch tables of each thread, kept from frame to frame.
  static thread_local cvx::Mat map_1;
  static thread_local cvx::Mat map_2;
  if (options_.use_fixed_point_maps()) {
    map_1.CreateLogged(output_height_, output_width_, CV_16SC2, false);
    map_2.CreateLogged(output_height_, output_width_, CV_16UC1, false);
    BuildFixedPointRemapMaps(grid, &map_1, &map_2);
  } else {
    map_1.CreateLogged(output_height_, output_width_, CV_32FC1, false);
    map_2.CreateLogged(output_height_, output_width_, CV_32FC1, false);
    BuildRemapMaps(grid, &map_1, &map_2);
  }
  output->setTo(cvx::Scalar::all(0));
  cvx::remap(input, *output, map_1, map_2, bicubic ? cv::INTER_CUBIC : cv::INTER_LINEAR, 0);
}

void WobbleSuppression::CropWithSuppressedWobble(int frame_num, const cvx::Mat& input, bool bicubic,
                                                 cvx::Mat* output) const {
  MEASURE_TIME("Crop with suppressed wobble.");
  CHECK_EQ(output_height_, output->rows);
  CHECK_EQ(output_width_, output->cols);
  CHECK_GE(frame_num, 0);
  CHECK_WITH_TEXT(frame_num < static_cast<int>(transformed_warp_grids_.size()),
                  "frame_num < transformed_warp_grids_.size()")
      << "Seems like InitializeFromMotionModels was not called yet.";
  WarpFrameWithGrid(transformed_warp_grids_[frame_num], input, bicubic, output);
}

// Input pixels of frame f to output pixels, as far as the crop transform says.
AffineModel WobbleSuppression::InputToOutput(int frame) const {
  const AffineModel to_output =
      AffineAdapter::FromParameters(0, 0, 1 / (original_width_ * (1.0f / output_width_)), 0, 0,
                                    1 / (original_height_ * (1.0f / output_height_)));
  return AffineAdapter::Compose3(to_output, CenteredCropToAffineInverse(crop_window_),
                                 AffineAdapter::Invert(crop_affines_[frame]));
}

WobbleSuppression::WarpDerivatives WobbleSuppression::ComputeWarpDerivatives(int frame) const {
  WarpDerivatives derivatives;
  derivatives.map_x.CreateLogged(output_height_, output_width_, CV_32FC1, false);
  derivatives.map_y.CreateLogged(output_height_, output_width_, CV_32FC1, false);
  BuildRemapMaps(transformed_warp_grids_[frame], &derivatives.map_x, &derivatives.map_y);
  cvx::sobel(derivatives.map_x, derivatives.dx_dx, CV_32F, 1, 0, 1, 1, 0);
  cvx::sobel(derivatives.map_x, derivatives.dx_dy, CV_32F, 0, 1, 1, 1, 0);
  cvx::sobel(derivatives.map_y, derivatives.dy_dx, CV_32F, 1, 0, 1, 1, 0);
  cvx::sobel(derivatives.map_y, derivatives.dy_dy, CV_32F, 0, 1, 1, 1, 0);
  return derivatives;
}

void WobbleSuppression::WarpFeatures(int frame_num, RegionFlowFeatureList* features,
                                     std::vector<Vector2f>* points) const {
  const AffineModel to_output = InputToOutput(frame_num);
  const bool invert_warp = options_.propagate_displacements();
  std::optional<WarpDerivatives> derivatives;
  if (invert_warp && !IsKeyFrame(frame_num)) derivatives = ComputeWarpDerivatives(frame_num);
  const WarpDerivatives* frame_derivatives = derivatives ? &*derivatives : nullptr;

  if (features) {
    const int num_features = features->feature_size();
    if (num_features > 0 && frame_num == 0) {
      LOG(ERROR) << "Warping non-empty set of features for frame 0. "
                 << "Warp for previous frame is not present and feature's "
                 << "match location cannot be warped and will be left "
                 << "untouched. Use last frame of previous chunk to warp "
                 << "features instead.";
    }
    std::vector<Vector2f> locations;
    std::vector<Vector2f> matches;
    for (const RegionFlowFeature& feature : features->feature()) {
      locations.push_back({feature.x(), feature.y()});
      matches.push_back({feature.x() + feature.dx(), feature.y() + feature.dy()});
    }
    std::vector<bool> feature_status;
    TrackPointsThroughWarp(to_output, output_width_, output_height_, frame_derivatives, &locations,
                           &feature_status);
    CHECK_WITH_TEXT(num_features == static_cast<int>(feature_status.size()),
                    "num_features == feature_status.size()");
    std::vector<bool> match_status(num_features, true);
    if (frame_num >= 1) {
      std::optional<WarpDerivatives> previous;
      if (invert_warp && !IsKeyFrame(frame_num - 1)) {
        previous = ComputeWarpDerivatives(frame_num - 1);
      }
      TrackPointsThroughWarp(InputToOutput(frame_num - 1), output_width_, output_height_,
                             previous ? &*previous : nullptr, &matches, &match_status);
      CHECK_WITH_TEXT(num_features == static_cast<int>(match_status.size()),
                      "num_features == match_status.size()");
    }
    RegionFlowFeatureList kept_features;
    for (int i = 0; i < num_features; ++i) {
      if (!feature_status[i] || !match_status[i]) continue;
      RegionFlowFeature feature = features->feature(i);
      feature.set_x(locations[i].x);
      feature.set_y(locations[i].y);
      const Vector2f flow = frame_num >= 1 ? matches[i] - locations[i] : Vector2f{0, 0};
      feature.set_dx(flow.x);
      feature.set_dy(flow.y);
      *kept_features.add_feature() = std::move(feature);
    }
    features->mutable_feature()->Swap(kept_features.mutable_feature());
  }
  if (points) {
    std::vector<bool> status;
    TrackPointsThroughWarp(to_output, output_width_, output_height_, frame_derivatives, points,
                           &status);
  }
}

void WobbleSuppression::TrackPointsThroughWarp(const AffineModel& model, int width, int height,
                                               const WarpDerivatives* derivatives,
                                               std::vector<Vector2f>* points,
                                               std::vector<bool>* status) {
  CHECK_NOTNULL(points);
  CHECK_NOTNULL(status);
  status->clear();
  for (Vector2f& point : *points) {
    const Vector2f target = point;
    Vector2f q = AffineAdapter::TransformPoint(model, point);
    bool inside = InsideFrame(q, width, height);
    for (int step = 0; inside && derivatives && step < kMaxGaussNewtonSteps; ++step) {
      const int row = static_cast<int>(q.y);
      const int col = static_cast<int>(q.x);
      const cvx::SmallMat jacobian{
          derivatives->dx_dx.ptr<float>(row)[col], derivatives->dx_dy.ptr<float>(row)[col],
          derivatives->dy_dx.ptr<float>(row)[col], derivatives->dy_dy.ptr<float>(row)[col]};
      const Vector2f error{derivatives->map_x.ptr<float>(row)[col] - target.x,
                           derivatives->map_y.ptr<float>(row)[col] - target.y};
      const cvx::SmallMat transposed{jacobian.a11, jacobian.a21, jacobian.a12, jacobian.a22};
      const cvx::SmallMat normal = transposed * jacobian;
      q = q - (normal.Inverse() * transposed) * error;
      inside = InsideFrame(q, width, height);
    }
    status->push_back(inside);
    point = q;
  }
}

bool WobbleSuppression::IsKeyFrame(int frame) const {
  const auto key = std::lower_bound(key_frames_.begin(), key_frames_.end(), frame);
  if (key == key_frames_.end()) {
    LOG(ERROR) << "Out of bound request.";
    return false;
  }
  return *key == frame;
}

}  // namespace video::stabilization
