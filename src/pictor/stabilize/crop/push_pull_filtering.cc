#include "pictor/stabilize/crop/push_pull_filtering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "base/logging.h"

namespace video::stabilization {

namespace {

constexpr float kMinConfidence = 1e-12f;
constexpr int kRangeTableSize = 768;  // Three channels of 8-bit differences.
// Where each filter type's kernel starts in kernels_, by type.
constexpr int kKernelOffsets[] = {25, 0, 59, 34};

struct Datum {
  float x, y, confidence;
};

Datum& At(cv::Mat& level, int row, int col) { return level.ptr<Datum>(row)[col]; }

int BorderOf(int filter_type) {
  switch (filter_type) {
    case PushPullFiltering::BINOMIAL_3X3:
    case PushPullFiltering::GAUSSIAN_3X3:
      return 1;
    case PushPullFiltering::BINOMIAL_5X5:
    case PushPullFiltering::GAUSSIAN_5X5:
      return 2;
  }
  LOG(FATAL) << "Unknown filter requested.";
  return 0;
}

// The outer product of a row with itself, divided by `norm`.
void OuterProduct(const float* row, int size, float norm, float* kernel) {
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) kernel[i * size + j] = row[i] * row[j] / norm;
  }
}

// exp(-(dx² + dy²) * factor) over a size x size window, normalised to sum 1.
void Gaussian(int size, float factor, float* kernel) {
  const int radius = size / 2;
  float sum = 0;
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const int dy = i - radius;
      const int dx = j - radius;
      kernel[i * size + j] = std::exp(-(dx * dx + dy * dy) * factor);
      sum += kernel[i * size + j];
    }
  }
  for (int i = 0; i < size * size; ++i) kernel[i] /= sum;
}

// The sum over three channels of absolute differences between two guide pixels.
int ColorDistance(const uint8_t* a, const uint8_t* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

}  // namespace

PushPullFiltering::PushPullFiltering(int domain_width, int domain_height, int filter_type,
                                     bool edge_aware, PyramidObserver pyramid_observer,
                                     LevelObserver level_observer)
    : filter_type_(filter_type),
      border_(BorderOf(filter_type)),
      edge_aware_(edge_aware),
      pyramid_observer_(std::move(pyramid_observer)),
      level_observer_(std::move(level_observer)) {
  constexpr float kBinomial5[] = {1, 4, 6, 4, 1};
  constexpr float kBinomial3[] = {1, 2, 1};
  OuterProduct(kBinomial5, 5, 256, &kernels_[kKernelOffsets[BINOMIAL_5X5]]);
  OuterProduct(kBinomial3, 3, 16, &kernels_[kKernelOffsets[BINOMIAL_3X3]]);
  Gaussian(5, 0.19531249f, &kernels_[kKernelOffsets[GAUSSIAN_5X5]]);
  Gaussian(3, 0.5f, &kernels_[kKernelOffsets[GAUSSIAN_3X3]]);

  // Halve the domain until one side is a single pixel.
  downsample_pyramid_.reserve(16);
  int width = domain_width;
  int height = domain_height;
  while (true) {
    downsample_pyramid_.emplace_back(height + 2 * border_, width + 2 * border_, CV_32FC3);
    if (width <= 1 || height <= 1) break;
    width = (width + 1) / 2;
    height = (height + 1) / 2;
  }

  if (edge_aware_) {
    const float sigma = options_.bilateral_sigma();
    range_weights_.resize(kRangeTableSize);
    for (int i = 0; i < kRangeTableSize; ++i) {
      range_weights_[i] = std::max(std::exp(-i * i * 0.5f / (sigma * sigma)), 1e-6f);
    }
    for (const cvx::Mat& level : downsample_pyramid_) {
      guide_pyramid_.emplace_back(level.rows, level.cols, CV_8UC3);
    }
  }

  // A fine pixel (r, c) sits at (2R, 2C) of the coarser level only when both are even; each of its
  // four phases reaches the coarse pixels whose fine position lies within the kernel.
  for (int phase = 0; phase < 4; ++phase) {
    const int row_parity = phase / 2;
    const int col_parity = phase % 2;
    for (int row = -1; row <= 1; ++row) {
      for (int col = -1; col <= 1; ++col) {
        const int offset_y = 2 * row - row_parity;
        const int offset_x = 2 * col - col_parity;
        if (std::abs(offset_y) > border_ || std::abs(offset_x) > border_) continue;
        const int index = (offset_y + border_) * KernelSize() + offset_x + border_;
        push_taps_[phase].push_back({index, row, col});
      }
    }
  }
}

const float* PushPullFiltering::Kernel() const {
  CHECK(filter_type_ >= 0 && filter_type_ <= GAUSSIAN_5X5) << "Unknown filter requested.";
  return &kernels_[kKernelOffsets[filter_type_]];
}

float PushPullFiltering::RangeWeight(float color_distance, float scale) const {
  return range_weights_[static_cast<int>(color_distance * scale)];
}

void PushPullFiltering::InterpolateScatteredData(const std::vector<Vector2f>& data_locations,
                                                 const std::vector<Vector2f>& data_values,
                                                 float weight, float offset,
                                                 const cvx::Mat* input_frame, cvx::Mat* results) {
  CHECK_EQ(data_locations.size(), data_values.size());
  CHECK_NOTNULL(results);
  constexpr int readout_level = 0;
  CHECK_LT(readout_level, PyramidLevels());
  CHECK_EQ(downsample_pyramid_[readout_level].cols, results->cols);
  CHECK_EQ(downsample_pyramid_[readout_level].rows, results->rows);
  CHECK_EQ(downsample_pyramid_[readout_level].type(), results->type());
  downsample_pyramid_[readout_level] = *results;

  results->setTo(cvx::Scalar::all(0));
  for (size_t k = 0; k < data_locations.size(); ++k) {
    const int row =
        static_cast<int>(static_cast<int>(data_locations[k].y + 0.5f) + offset) + border_;
    const int col =
        static_cast<int>(static_cast<int>(data_locations[k].x + 0.5f) + offset) + border_;
    if (row < 0 || row >= results->rows || col < 0 || col >= results->cols) continue;
    At(*results, row, col) = {weight * data_values[k].x, weight * data_values[k].y, weight};
  }
  PerformPushPull(readout_level, input_frame, &downsample_pyramid_);
}

void PushPullFiltering::PerformPushPull(int readout_level, const cvx::Mat* input_frame,
                                        std::vector<cvx::Mat>* pyramid) {
  Kernel();  // Checks the filter type.
  if (edge_aware_) {
    CHECK_NOTNULL(input_frame);
    BuildGuidePyramid(*input_frame, &guide_pyramid_);
  }
  const int levels = pyramid->size();
  for (int level = 1; level < levels; ++level) PullLevel(level, pyramid);
  if (pyramid_observer_) pyramid_observer_(*pyramid, true, std::vector<bool>(levels, true));

  for (int level = levels - 2; level >= readout_level; --level) {
    const auto unsupported = PushLevel(level, pyramid);
    cvx::Mat& data = (*pyramid)[level];
    if (level > readout_level) {
      for (int r = 0; r < data.rows; ++r) {
        for (int c = 0; c < data.cols; ++c) {
          Datum& datum = At(data, r, c);
          datum.x *= datum.confidence;
          datum.y *= datum.confidence;
        }
      }
    } else {
      FillBorder(&data);
      FillUnsupported(unsupported, &data);
    }
  }
  if (pyramid_observer_) {
    std::vector<bool> computed(levels, true);
    computed[readout_level] = false;
    pyramid_observer_(*pyramid, false, computed);
  }
}

void PushPullFiltering::BuildGuidePyramid(const cvx::Mat& input_frame,
                                          std::vector<cvx::Mat>* pyramid) const {
  CHECK_NOTNULL(pyramid);
  CHECK_WITH_TEXT(pyramid->size() > 0, "pyramid->size() > 0");
  const cv::Rect interior(border_, border_, (*pyramid)[0].cols - 2 * border_,
                          (*pyramid)[0].rows - 2 * border_);
  cv::Mat base_level = (*pyramid)[0](interior);
  CHECK_EQ(base_level.rows, input_frame.rows);
  CHECK_EQ(base_level.cols, input_frame.cols);
  CHECK_EQ(base_level.type(), input_frame.type());
  input_frame.cv::Mat::copyTo(base_level);
  FillBorder(&(*pyramid)[0]);
  for (size_t i = 1; i < pyramid->size(); ++i) {
    const cv::Mat& previous = (*pyramid)[i - 1];
    const cv::Mat source = previous(
        cv::Rect(border_, border_, previous.cols - 2 * border_, previous.rows - 2 * border_));
    cv::Mat& level = (*pyramid)[i];
    cv::Mat target =
        level(cv::Rect(border_, border_, level.cols - 2 * border_, level.rows - 2 * border_));
    cv::pyrDown(source, target, target.size());
    FillBorder(&level);
  }
}

// A mirror that includes the edge: the outside row at distance d copies the interior row at
// distance d - 1 from the edge, clamped to the interior.
void PushPullFiltering::FillBorder(cv::Mat* level) const {
  const int b = border_;
  const int rows = level->rows - 2 * b;
  const int cols = level->cols - 2 * b;
  const size_t pixel = level->elemSize();
  for (int d = 1; d <= b; ++d) {
    const int source = std::min(d - 1, rows - 1);
    std::memcpy(level->ptr(b - d), level->ptr(b + source), level->cols * pixel);
    std::memcpy(level->ptr(b + rows - 1 + d), level->ptr(b + rows - 1 - source),
                level->cols * pixel);
  }
  for (int r = 0; r < level->rows; ++r) {
    uint8_t* row = level->ptr(r);
    for (int d = 1; d <= b; ++d) {
      const int source = std::min(d - 1, cols - 1);
      std::memcpy(row + (b - d) * pixel, row + (b + source) * pixel, pixel);
      std::memcpy(row + (b + cols - 1 + d) * pixel, row + (b + cols - 1 - source) * pixel, pixel);
    }
  }
}

void PushPullFiltering::PullLevel(int level, std::vector<cvx::Mat>* pyramid) const {
  const float* kernel = Kernel();
  const int b = border_;
  cvx::Mat& fine = (*pyramid)[level - 1];
  cvx::Mat& coarse = (*pyramid)[level];
  FillBorder(&fine);
  coarse.setTo(cvx::Scalar::all(0));
  const float scale = std::pow(options_.pull_bilateral_scale(), static_cast<float>(level - 1));
  const cvx::Mat* guide = edge_aware_ ? &guide_pyramid_[level - 1] : nullptr;
  for (int r = 0; r < coarse.rows - 2 * b; ++r) {
    for (int c = 0; c < coarse.cols - 2 * b; ++c) {
      const int center_row = 2 * r + b;
      const int center_col = 2 * c + b;
      Datum sum{0, 0, 0};
      for (int i = -b; i <= b; ++i) {
        for (int j = -b; j <= b; ++j) {
          const Datum& tap = At(fine, center_row + i, center_col + j);
          float w = kernel[(i + b) * KernelSize() + j + b];
          if (guide) {
            if (tap.confidence < kMinConfidence) continue;
            w *= RangeWeight(ColorDistance(guide->ptr(center_row, center_col),
                                           guide->ptr(center_row + i, center_col + j)),
                             scale);
          }
          sum.x += w * tap.x;
          sum.y += w * tap.y;
          sum.confidence += w * tap.confidence;
        }
      }
      Datum& out = At(coarse, r + b, c + b);
      if (sum.confidence >= kMinConfidence) {
        out.x = sum.x / sum.confidence;
        out.y = sum.y / sum.confidence;
      }
      out.confidence = std::min(sum.confidence * options_.pull_propagation_scale(), 1.0f);
    }
  }
  if (level_observer_) {
    level_observer_(level, true, edge_aware_ ? &guide_pyramid_[level] : nullptr, coarse);
  }
  for (int r = 0; r < coarse.rows; ++r) {
    for (int c = 0; c < coarse.cols; ++c) {
      Datum& datum = At(coarse, r, c);
      datum.x *= datum.confidence;
      datum.y *= datum.confidence;
    }
  }
}

std::vector<std::pair<int, int>> PushPullFiltering::PushLevel(
    int level, std::vector<cvx::Mat>* pyramid) const {
  const float* kernel = Kernel();
  const int b = border_;
  cvx::Mat& fine = (*pyramid)[level];
  cvx::Mat& coarse = (*pyramid)[level + 1];
  FillBorder(&coarse);
  const float scale = std::pow(options_.push_bilateral_scale(), static_cast<float>(level + 1));
  const cvx::Mat* guide = edge_aware_ ? &guide_pyramid_[level] : nullptr;
  std::vector<std::pair<int, int>> unsupported;
  for (int r = 0; r < fine.rows - 2 * b; ++r) {
    for (int c = 0; c < fine.cols - 2 * b; ++c) {
      Datum& out = At(fine, r + b, c + b);
      if (out.confidence >= 1) continue;
      Datum sum{0, 0, 0};
      for (const Tap& tap : push_taps_[(r % 2) * 2 + c % 2]) {
        const Datum& value = At(coarse, r / 2 + tap.row + b, c / 2 + tap.col + b);
        float w = kernel[tap.kernel_index];
        if (guide) {
          if (value.confidence < kMinConfidence) continue;
          const int offset_y = tap.kernel_index / KernelSize() - b;
          const int offset_x = tap.kernel_index % KernelSize() - b;
          w *= RangeWeight(ColorDistance(guide->ptr(r + b, c + b),
                                         guide->ptr(r + b + offset_y, c + b + offset_x)),
                           scale);
        }
        sum.x += w * value.x;
        sum.y += w * value.y;
        sum.confidence += w * value.confidence;
      }
      float ux = 0;
      float uy = 0;
      float support = 0;
      if (sum.confidence >= kMinConfidence) {
        ux = sum.x / sum.confidence;
        uy = sum.y / sum.confidence;
        support = sum.confidence;
      } else {
        unsupported.emplace_back(r + b, c + b);
      }
      const float added = std::min(support * options_.push_propagation_scale(), 1 - out.confidence);
      const float normalizer = 1 / (out.confidence + added + kMinConfidence);
      out.x = (out.x + added * ux) * normalizer;
      out.y = (out.y + added * uy) * normalizer;
      out.confidence = std::min(out.confidence + added, 1.0f);
    }
  }
  if (level_observer_) level_observer_(level, false, guide, fine);
  return unsupported;
}

// Each pixel that the coarser level did not reach takes the confidence-weighted mean of its own
// neighbourhood, when there is any confidence there.
void PushPullFiltering::FillUnsupported(const std::vector<std::pair<int, int>>& pixels,
                                        cvx::Mat* level) const {
  const float* kernel = Kernel();
  const int b = border_;
  for (const auto& [row, col] : pixels) {
    float weight_sum = 0;
    float x = 0;
    float y = 0;
    for (int i = -b; i <= b; ++i) {
      for (int j = -b; j <= b; ++j) {
        const Datum& tap = At(*level, row + i, col + j);
        const float w = kernel[(i + b) * KernelSize() + j + b] * tap.confidence;
        weight_sum += w;
        x += w * tap.x;
        y += w * tap.y;
      }
    }
    if (weight_sum > 0) {
      At(*level, row, col).x = x / weight_sum;
      At(*level, row, col).y = y / weight_sum;
    }
  }
}

}  // namespace video::stabilization
